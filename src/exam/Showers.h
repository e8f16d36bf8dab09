#pragma once

#include "exam/Question.h"

#include <QString>

#include <memory>
#include <vector>

// The display rows and pages a paper is laid out into (modes/QuestionLayout.h fills them,
// the exercise layers turn the pieces into controls). Pages must be freed before the paper
// whose questions and choices their pieces come from.

// A piece copied from a question, a choice or another piece: place, size, index, kind,
// content and the explanation flag; no origin and no pieces of its own.
std::unique_ptr<TComplicatedTestContent> CopyPiece(const TShowerBase &source);

// One grid row of a page.
class TShower
{
public:
    enum : quint8 { ContentRow = 0, ActionRow = 1, TitleRow = 2 };

    TShower() = default;
    ~TShower();
    TShower(const TShower &) = delete;
    TShower &operator=(const TShower &) = delete;

    // The row's pieces top to bottom and left to right. The row owns the pieces it made
    // (AddPiece with ownership); a question placed on the row (letter selectors) is not.
    std::vector<TShowerBase *> Pieces;
    int Height = 0;
    quint8 RowKind = ContentRow;
    TQuestion *Question = nullptr;
    bool Selectable = true;
    QString Text;      // the slice of the written answer a writing area shows
    int LineCount = 0; // lines of writing area on this row
    bool SingleView = false;

    TShowerBase *AddPiece(std::unique_ptr<TComplicatedTestContent> piece);
    void AddPiece(TShowerBase *placed);
    bool HasPieces() const { return !Pieces.empty(); }
    // Question := question, and the row joins the question's Rows once (not a single-view row).
    void Register(TQuestion *question);
    // Whether the row owns the piece.
    bool Owns(const TShowerBase *piece) const;

private:
    std::vector<std::unique_ptr<TComplicatedTestContent>> m_owned;
};

// One page: its rows and the row to select when it is shown.
class TPageShowers
{
public:
    int SelectedRow = 0;
    std::vector<std::unique_ptr<TShower>> Rows;
    bool Visited = false;

    TShower *Add(std::unique_ptr<TShower> row)
    {
        Rows.push_back(std::move(row));
        return Rows.back().get();
    }
    int RowCount() const { return int(Rows.size()); }
    TShower *RowAt(int index) const
    {
        return index >= 0 && index < RowCount() ? Rows[size_t(index)].get() : nullptr;
    }
};
