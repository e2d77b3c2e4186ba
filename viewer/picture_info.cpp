/*
 * Writes a module picture as the tab-separated lines listed in its header by walking its counts,
 * sub-pictures, annotations and hotspots in list order.
 */
#include "viewer/picture_info.h"

namespace vantor::viewer {

std::string rectText(const gdi::Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

std::string describePicture(const CQZM_picture& picture)
{
    std::string out = "items\t" + std::to_string(picture.itemCount()) + "\nposition\t" +
                      rectText(picture.GetPosition()) + "\nerror\t" + std::to_string(picture.ImageHasErrors()) + "\n";
    for (const auto& sub : picture.subPictures()) {
        const std::string rect = rectText(sub->GetPosition());
        // Placeholders are checked first because they are metafile pictures too; sub-pictures of
        // other kinds, such as icons or bitmaps, add no line.
        if (const auto* emf = dynamic_cast<const CEMF_picture*>(sub.get()); emf && emf->isPlaceholder())
            out += "sub\tplaceholder\t" + rect + "\t" + emf->placeholderText() + "\n";
        else if (sub->GetPicType() == PIC_EMF)
            out += "sub\temf\t" + rect + "\n";
        else if (sub->GetPicType() == PIC_TIFF)
            out += "sub\ttiff\t" + rect + "\n";
        else if (sub->GetPicType() == PIC_QZM)
            out += "sub\tqzm\t" + rect + "\n";
    }
    for (const CAnnotation& a : picture.annotations())
        out += std::string("annotation\t") + (a.isPoint() ? "point" : "box") + "\t" +
               rectText({a.left, a.top, a.left + a.width, a.top + a.height}) + "\n";
    for (const auto& h : picture.hotspots())
        out += "hotspot\t" + h->id + "\t" + std::to_string(h->subId) + "\t" + rectText(h->rect) + "\t" +
               std::to_string(h->state) + "\n";
    return out;
}

} // namespace vantor::viewer
