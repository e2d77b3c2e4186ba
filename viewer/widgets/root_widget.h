// GWR_CRootWidget: the top of a widget tree, owned by a host window that is not a widget. It gives
// every widget below it the default colours and link looks and holds the tree's modal widget.
#pragma once

#include "viewer/widgets/widget.h"

namespace vantor::viewer {

class GWR_CRootWidget : public GW_CWidget {
public:
    // `host` is the window the root's window is made in (null: a top-level window).
    explicit GWR_CRootWidget(QWidget* host, int type = wtype::kRoot);

    GW_CWidget* GetRoot() override;
    // The registered modal widget (a live type 14 widget of the tree), or null.
    GW_CWidget* modalWidget() const;
};

} // namespace vantor::viewer
