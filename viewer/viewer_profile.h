// What differs between the two builds of the viewer control, chosen when a control object is made:
// Lumen, the catalogue's control, and lumendax, the build made for a sibling program. Both compile
// the same sources; the component library that makes the object passes its profile.
#pragma once

namespace vantor::viewer {

struct ViewerProfile {
    // How module pictures are kept: decoded into objects once (Lumen) or walked again from the
    // record stream at every size query and paint (lumendax).
    bool walkModulePictures = false;
    // Picture kinds and viewer parts only Lumen has.
    bool cgm = true;
    bool zip = true;
    bool overview = true;
    // Labels load icons from the widget set's icon library and the icon paths.
    bool labelIcons = true;
    // The viewer widget's own attributes end here; the base refuses the ones above.
    int lastViewerAttribute = 0x4C2;
    // An enhanced-metafile picture keeps the host's metafile (no copy) and writes it to "tmp.emf"
    // in the private temporary folder before every paint.
    bool metafileDumpAtPaint = false;
    // TIFF bytes the kit cannot load show "WID-PCD-1".
    bool tiffBytesMessage = false;
    // The text after the file name when the imaging kit cannot load a TIF file.
    const char* kitFailureText = "\nImage. Accusoft error code ";
};

inline const ViewerProfile& lumenProfile()
{
    static const ViewerProfile profile;
    return profile;
}

inline const ViewerProfile& lumendaxProfile()
{
    static const ViewerProfile profile{.walkModulePictures = true,
                                       .cgm = false,
                                       .zip = false,
                                       .overview = false,
                                       .labelIcons = false,
                                       .lastViewerAttribute = 0x4BD,
                                       .metafileDumpAtPaint = true,
                                       .tiffBytesMessage = true,
                                       .kitFailureText = "\nImage Accusoft error code "};
    return profile;
}

} // namespace vantor::viewer
