#pragma once

class TAdoChannel;

// The trigram index of the headwords (the virtual table WordNameGrams and the triggers
// that keep it in step with TotalWords). A name search whose pattern starts with a
// wildcard asks it for the words holding the pattern's letters instead of reading every
// headword.

// True when the store on channel has the index.
bool HasWordNameIndex(TAdoChannel &channel);

// Gives a store without the index the index, its triggers and its contents, in one
// transaction. True when the store has the index afterwards; false (and the store
// unchanged) when it cannot be written or its SQLite lacks the trigram tokenizer: the
// searches then read every headword as before.
bool EnsureWordNameIndex(TAdoChannel &channel);
