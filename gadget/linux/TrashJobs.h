#pragma once

#include <QStringList>

class QWidget;
struct TrashPrompts;

// Moves dropped items to the trash, asking through `prompts`: one confirmation for all, a progress
// window for long work, a question for each item that fails. Items that
// are not moved stay where they were.
void TrashDroppedItems(QWidget* owner, const QStringList& paths, const TrashPrompts& prompts);

// Empties every trash of the user after one confirmation, with a progress
// window for long work and one report of what could not be deleted (trashes
// left alone because their files/ or info/ is no real folder among them).
// Asks nothing when the listing found nothing to delete; throws Exception,
// naming them, when nothing was found but such trashes were left alone.
void EmptyAllTrashes(QWidget* owner, const TrashPrompts& prompts);
