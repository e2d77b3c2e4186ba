// The model information of the sample's languages: the rich text the vehicle page shows under the
// lists, one file per language code beside the program. Written as a word processor would (font
// and colour tables, a generator destination, code-page bytes), so the page's reader meets them.
#include "sample_generator.h"

#include "base/atomic_file.h"

namespace sampledata {

void writeModelInformation(const std::filesystem::path& appDir)
{
    vantor::writeFileAtomically(
        appDir / "ModelInfo_ENG.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
        "{\\colortbl ;\\red0\\green64\\blue128;}\r\n"
        "{\\*\\generator sampledata;}\\viewkind4\\uc1\\pard\\f0\\fs20\r\n"
        "{\\b\\cf1 Model information}\\par\r\n"
        "Arvo and Dalen: model years 1985 to 1998.\\line Brisa and Corvo: from 1995.\\par\r\n"
        "\\tab Choose the model, the model year and, where the list shows it, the variant.\\par\r\n"
        "}\r\n");
    vantor::writeFileAtomically(
        appDir / "ModelInfo_DEU.rtf",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
        "{\\colortbl ;\\red0\\green64\\blue128;}\r\n"
        "{\\*\\generator sampledata;}\\viewkind4\\uc1\\pard\\f0\\fs20\r\n"
        "{\\b\\cf1 Modellinformation}\\par\r\n"
        "Arvo und Dalen: Modelljahre 1985 bis 1998.\\line Brisa und Corvo: ab 1995.\\par\r\n"
        "\\tab W\\'e4hlen Sie das Modell, das Modelljahr und, wo die Liste es zeigt, die Ausf\\'fchrung.\\par\r\n"
        "}\r\n");
}

} // namespace sampledata
