/*
 * Keeps the recorder, its Dc and the finished picture in one shared State, so copies see one
 * recording and the picture is built once.
 */
#include "gdi/metafile/rtemf.h"

#include "messages/messages.h"

#include <new>

namespace vantor::gdi {

CRTEMF::CRTEMF()
{
    try {
        auto state = std::make_shared<State>();
        // The Dc is built on the recorder it writes to; a failed allocation leaves m_state null.
        state->dc = std::make_unique<Dc>(state->recorder);
        m_state = std::move(state);
    } catch (const std::bad_alloc&) {
        messages::messageBox("In CreateEnhMetaFile", "Error");
    }
}

Dc* CRTEMF::dc() const
{
    return (m_state && !m_state->finished) ? m_state->dc.get() : nullptr;
}

Metafile CRTEMF::GetPicture()
{
    if (!m_state)
        return {};
    if (!m_state->finished) {
        m_state->finished = true;
        m_state->picture = m_state->recorder.writer().finish(m_state->dc->metrics(), std::nullopt, u"Vantor Ltd.\0\0");
    }
    return m_state->picture;
}

} // namespace vantor::gdi
