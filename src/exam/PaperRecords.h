#pragma once

#include <QByteArray>

#include <vector>

class TAdoChannel;

// The learner's records the exercise layer reads and changes beside the paper itself:
// hardness ratings, the recordings of listening materials, the items of an ordering
// material and scores corrected by hand.

// The user's stored hardness of a question; 0 when there is no record.
int StoredHardness(TAdoChannel &channel, int userId, int questionId);
// Stores the user's hardness of a question: the record's Hardness when it exists, else a
// new record (no answers yet, total score 0.0001, last date today).
bool StoreHardness(TAdoChannel &channel, int userId, int questionId, int level, int today);
// The recording of a listening question's material; empty when there is none.
QByteArray MaterialRecording(TAdoChannel &channel, int questionId);

// One item of an ordering material.
struct TMaterialItem
{
    int QuestionID = 0;
    int KeyIndex = 0;
};
// The items given with the material (Versatile = 1).
std::vector<TMaterialItem> GivenItems(TAdoChannel &channel, int materialId);
// Every item of the material in Number order.
std::vector<TMaterialItem> ItemsByNumber(TAdoChannel &channel, int materialId);

// A written answer's score corrected from oldScore to newScore in the attempt; when the
// attempt counts (its Amend is 1) the difference also goes to the question's, the
// student's and the user's question record totals. One transaction; false when nothing
// was stored.
bool StoreCorrectedScore(TAdoChannel &channel, int attemptId, int questionId, double newScore,
                         double oldScore, int userId);
