#pragma once

#include <QString>
#include <QStringList>

struct Content;

// The content check: what a learner sees of every word in a book must hold up. Each rule is
// a free function answering the problem it finds (empty: none); CheckContent runs them over
// every word of every book and files each finding as "path:line: word 'x': problem", the
// line being where the field's value comes from (words.tsv, corrections.tsv...).

// A meaning: every line starts with a part of speech ("n.", "v.", "adj."...) or, as a
// sense of the line before, with a parenthesis ("(glasses) 眼镜"), and every character is one
// of GB2312 (the characters a learner's dictionary prints).
QString MeaningProblem(const QString &meaning);
// An example: a sentence of at least five words (any length for a hand-written word, whose
// short sentences are a beginner's) that uses the headword or one of its forms (irregular:
// its past forms, as "went" for "go"), and no definition ("X" means...).
QString ExampleProblem(const QString &example, const QString &word, const QStringList &irregularForms,
                       bool handWritten = false);
// A transcription in learners' notation: no espeak-ng symbols (ɹ ɛ ɐ ᵻ ɾ, ASCII g), the stress
// mark before the stressed syllable's first consonant, no secondary stress after the primary.
// Each "; "-separated variant (heteronyms: "n. ˈrekɔːd; v. rɪˈkɔːd") is judged alone.
QString TranscriptionProblem(const QString &ipa);
// The British spelling that an American spelling of `word` would have ("color" -> "colour",
// "center" -> "centre", "realize" -> "realise"...), among the candidates the rules make; the
// caller keeps those that are words of its own.
QStringList BritishSpellings(const QString &word);

// Runs every rule over the words of every book (and the taboo and spelling rules over the
// books themselves); appends each finding to errors.
void CheckContent(const Content &content, QStringList &errors);
