/*
 * Copies layout pieces and keeps each row's links consistent. A row owns the pieces it made
 * through AddPiece with ownership and joins its question's Rows list through Register. When it is
 * destroyed it leaves that list and removes each owned piece from the Pieces of that piece's
 * Origin().
 */
#include "exam/Showers.h"

#include <algorithm>

std::unique_ptr<TComplicatedTestContent> CopyPiece(const TShowerBase &source)
{
    auto piece = std::make_unique<TComplicatedTestContent>();
    piece->Left = source.Left;
    piece->Top = source.Top;
    piece->Width = source.Width;
    piece->Height = source.Height;
    piece->ItemIndex = source.ItemIndex;
    piece->Content = source.Content;
    piece->PieceKind = source.PieceKind;
    piece->IsExplanation = source.IsExplanation;
    return piece;
}

TShower::~TShower()
{
    // Nothing keeps pointing at a freed row or piece.
    if (Question && !SingleView)
        std::erase(Question->Rows, this);
    for (const auto &piece : m_owned) {
        if (TShowerBase *origin = piece->Origin())
            std::erase(origin->Pieces, piece.get());
    }
}

TShowerBase *TShower::AddPiece(std::unique_ptr<TComplicatedTestContent> piece)
{
    // The raw pointer is taken before the move; Pieces holds a non-owning copy, and m_owned keeps
    // the piece alive until the row is destroyed.
    TShowerBase *raw = piece.get();
    m_owned.push_back(std::move(piece));
    Pieces.push_back(raw);
    return raw;
}

void TShower::AddPiece(TShowerBase *placed)
{
    Pieces.push_back(placed);
}

void TShower::Register(TQuestion *question)
{
    // The row leaves the old question's Rows first, so re-registering never leaves it in two
    // questions' lists.
    if (Question && Question != question && !SingleView)
        std::erase(Question->Rows, this);
    Question = question;
    if (!question || SingleView)
        return;
    // The find check means repeated Register calls with the same question add the row only once.
    if (std::find(question->Rows.begin(), question->Rows.end(), this) == question->Rows.end())
        question->AddRow(this);
}

bool TShower::Owns(const TShowerBase *piece) const
{
    return std::any_of(m_owned.begin(), m_owned.end(),
                       [piece](const auto &own) { return own.get() == piece; });
}
