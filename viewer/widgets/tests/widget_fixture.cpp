/*
 * Shared set-up for the widget tests. SetUp starts the test application and the widget set and
 * installs StripButtonDouble::make as the button factory. TearDown deletes the root, runs deferred
 * deletions, removes the factory and exits the widget set, in that order, so widgets whose
 * deletion was deferred go before the set shuts down. makeRoot and makeWidget build widgets from
 * attribute pairs through RealizeFromList, and CallbackLog records what callbacks deliver.
 */
#include "widget_fixture.h"

#include "viewer/widgets/testing/strip_button_double.h"
#include "viewer/widgets/widget_set.h"

#include "qtui/testing/test_application.h"

#include <QCoreApplication>
#include <QEvent>

namespace vantor::viewer::testing {

// The object is the log given to AddCallback. The pair and state are copied out of the call data
// so tests can read them later, and `answer` becomes the callback's result.
int CallbackLog::handler(void* object, int reason, AttrValue clientWord, void* callData)
{
    auto* log = static_cast<CallbackLog*>(object);
    Call call{reason, clientWord, callData, {}, 0};
    if (reason == reason::kAttributeSet && callData)
        call.pair = *static_cast<AttrPair*>(callData);
    if (reason == reason::kStateChanged && callData)
        call.value = *static_cast<AttrValue*>(callData);
    log->calls.push_back(call);
    return log->answer;
}

void CallbackLog::attach(GW_CWidget* widget, int reason, AttrValue clientWord)
{
    widget->AddCallback(reason, this, &CallbackLog::handler, clientWord);
}

void WidgetTest::SetUp()
{
    qtui::testApplication();
    InitWidgetSet();
    setButtonFactory(&StripButtonDouble::make);
}

void WidgetTest::TearDown()
{
    delete m_root;
    m_root = nullptr;
    // Deletions deferred to the event loop run here, before the widget set is exited.
    flushDeferredDeletes();
    setButtonFactory(nullptr);
    ExitWidgetSet();
}

GWR_CRootWidget* WidgetTest::makeRoot(int width, int height, std::initializer_list<AttrPair> extra)
{
    m_root = new GWR_CRootWidget(nullptr);
    // Position and size come first, so the extra pairs are applied after them.
    std::vector<AttrPair> pairs{{attr::kLeft, 0}, {attr::kTop, 0}, {attr::kWidth, width}, {attr::kHeight, height}};
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    m_root->RealizeFromList(pairs);
    return m_root;
}

GW_CWidget* WidgetTest::makeWidget(GW_CWidget* parent, std::initializer_list<AttrPair> pairs, int type)
{
    auto* w = new GW_CWidget(parent, type);
    std::vector<AttrPair> list(pairs);
    w->RealizeFromList(list);
    return w;
}

GW_CWidget* WidgetTest::makeStripButton(GW_CWidget* parent, int cell)
{
    auto* b = new StripButtonDouble(parent, 1);
    const AttrPair pairs[] = {{attr::kButtonStripCell, cell}, {attr::kVisible, 1}};
    b->Realize(pairs, 2);
    return b;
}

void WidgetTest::flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int resolved(GW_CWidget* w, int component, int flags)
{
    int v = 0;
    // Any non-zero strength counts as resolved. Otherwise kNotSetWord is returned as an int, which
    // tests compare against for unresolved components.
    return w->Resolve(component, &v, flags) ? v : int(kNotSetWord);
}

} // namespace vantor::viewer::testing
