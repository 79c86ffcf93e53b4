/*
 * Offers one button for each entry of allAIBackends and keeps the marked one in step with the
 * store. A click just writes the backend to the store; the aiBackendChanged signal then brings
 * followSelection(), which marks the row. Found paths come from outside through setFoundPaths().
 */
#include "ui/dialogs/EvaluatorCard.h"

#include <algorithm>

#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "ui/dialogs/BackendOptionButton.h"
#include "ui/dialogs/SetupFormParts.h"

using namespace Qt::StringLiterals;

EvaluatorCard::EvaluatorCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    rows->addWidget(SetupFormParts::sectionHeader(u"sparkles"_s, u"AI GUARDRAIL EVALUATOR"_s, this));
    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    for (const AIBackend backend : allAIBackends) {
        auto* option = new BackendOptionButton(backend, clock, this);
        connect(option, &BackendOptionButton::clicked, this, [this, backend] { m_store.setAiBackend(backend); });
        options->addWidget(option);
        m_options << option;
    }
    rows->addLayout(options);
    connect(&store, &FocusSessionStore::aiBackendChanged, this, &EvaluatorCard::followSelection);
    // The card is not visible yet, so the first selection snaps into place without a spring.
    followSelection();
    setFoundPaths({});
}

BackendOptionButton& EvaluatorCard::option(AIBackend backend) const
{
    const auto it = std::find_if(m_options.cbegin(), m_options.cend(),
                                 [backend](const BackendOptionButton* option) { return option->backend() == backend; });
    // The search result is dereferenced as it is, so backend must be one of allAIBackends.
    return **it;
}

void EvaluatorCard::setFoundPaths(const QMap<AIBackend, QString>& paths)
{
    for (BackendOptionButton* option : std::as_const(m_options)) {
        const auto it = paths.constFind(option->backend());
        // The map counts as a full report: a backend absent from it goes back to not found, as the
        // constructor's empty map does for all rows.
        option->setFoundPath(it == paths.cend() ? std::nullopt : std::optional(*it));
    }
}

void EvaluatorCard::followSelection()
{
    for (BackendOptionButton* option : std::as_const(m_options))
        option->setSelected(option->backend() == m_store.aiBackend());
}
