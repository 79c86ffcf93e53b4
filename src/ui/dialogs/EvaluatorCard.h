#pragma once

#include <QList>
#include <QMap>
#include <QWidget>

#include "core/AIBackend.h"

class AnimationClock;
class BackendOptionButton;
class FocusSessionStore;

// Which AI tool judges detours and tabs: one row per tool, each saying whether its
// executable was found. A tool that was not found can still be chosen.
class EvaluatorCard final : public QWidget
{
    Q_OBJECT

public:
    EvaluatorCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(EvaluatorCard)

    // Where each found tool is; a tool without an entry counts as not found.
    void setFoundPaths(const QMap<AIBackend, QString>& paths);
    [[nodiscard]] BackendOptionButton& option(AIBackend backend) const;

private:
    void followSelection();

    FocusSessionStore& m_store;
    QList<BackendOptionButton*> m_options;
};
