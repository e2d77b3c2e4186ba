// A widget tree for tests: the widget set started, strip buttons made by the stand-in, a root of a
// given size on the offscreen platform, and a recorder for callbacks.
#pragma once

#include "viewer/widgets/root_widget.h"
#include "viewer/widgets/widget.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace vantor::viewer::testing {

// Records every call of its handler; answers `answer`.
struct CallbackLog {
    struct Call {
        int reason;
        AttrValue clientWord;
        void* callData;
        AttrPair pair;   // reason 3: the pair
        AttrValue value; // reason 2: the state
    };
    std::vector<Call> calls;
    int answer = 0;

    static int handler(void* object, int reason, AttrValue clientWord, void* callData);
    void attach(GW_CWidget* widget, int reason, AttrValue clientWord = 0);
};

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The root, realized with left 0, top 0 and the size, then the extra pairs.
    GWR_CRootWidget* makeRoot(int width, int height, std::initializer_list<AttrPair> extra = {});
    // A plain widget under `parent`, realized with the pairs.
    GW_CWidget* makeWidget(GW_CWidget* parent, std::initializer_list<AttrPair> pairs, int type = 1);
    // A strip button (stand-in) in cell `cell` of the parent's strip, made visible.
    GW_CWidget* makeStripButton(GW_CWidget* parent, int cell);
    // Runs the deletions that were deferred to the event loop.
    static void flushDeferredDeletes();

    GWR_CRootWidget* m_root = nullptr;
};

int resolved(GW_CWidget* w, int component, int flags = geo::kPixels);

} // namespace vantor::viewer::testing
