// Groups: a widget whose attribute 29 names a display widget shows on that display the state of the
// descendants that joined its group (members with attribute 27 set report their state upward).
#include "viewer/widgets/widget.h"

#include <algorithm>

namespace vantor::viewer {

namespace {
// Process-wide: a GroupNotify is running (the display's own sets must not report back).
bool g_groupNotifyRunning = false;
} // namespace

void GW_CWidget::GroupNotify(int op, GW_CWidget* member)
{
    const AttrValue d = m_words[attr::kGroupDisplay];
    GW_CWidget* display = (d > 1 && isLiveWithWindow(valuePtr<const void>(d))) ? valuePtr<GW_CWidget>(d) : nullptr;
    if (g_groupNotifyRunning || member == display)
        return;
    if (!display) {
        if (m_type != 0 && m_parent && isLive(m_parent))
            m_parent->GroupNotify(op, member);
        return;
    }
    g_groupNotifyRunning = true;
    switch (op) {
    case 2:
        if (std::find(m_group.begin(), m_group.end(), member) == m_group.end())
            m_group.insert(m_group.begin(), member);
        break;
    case 3:
        std::erase(m_group, member);
        if (m_groupCurrent == member)
            m_groupCurrent = nullptr;
        break;
    case 4:
        if (m_groupCurrent && m_groupCurrent != member && isLive(m_groupCurrent))
            m_groupCurrent->SetAttribute(attr::kActiveLink, 0, 1);
        m_groupCurrent = member;
        break;
    case 5: m_groupCurrent = nullptr; break;
    default: break;
    }

    AttrValue shown = 0;
    GW_CWidget* reported = nullptr;
    if (m_groupCurrent && isLive(m_groupCurrent)) {
        reported = m_groupCurrent;
    } else {
        m_groupCurrent = nullptr;
        std::erase_if(m_group, [](GW_CWidget* m) { return !isLiveWithWindow(m); });
        if (m_group.size() == 1) {
            shown = m_group.front()->m_words[attr::kGroupValue];
            reported = m_group.front();
        } else if (m_group.empty()) {
            shown = m_words[attr::kGroupValue];
            reported = this;
        } else {
            reported = m_group.back();
        }
    }
    if (isLiveWithWindow(display)) {
        const AttrPair pairs[] = {{attr::kVisible, shown != 0 ? 1 : 0},
                                  {attr::kGroupValue, shown},
                                  {attr::kActiveLink, 0},
                                  {attr::kGroupDisplayMember, ptrValue(reported)}};
        display->SetValues(pairs, 4, 1);
    }
    g_groupNotifyRunning = false;
}

} // namespace vantor::viewer
