/*
 * Holds the sample catalogue's words as static arrays of Term, each giving one text per language
 * in the column order English, German, Swedish, French, Spanish, and hands them out as spans
 * through the accessors at the end. Each group pairs its own name with the part-name array of its
 * sections, so kGroups has to come after every part array it points to. A null column marks a
 * missing translation, and callers must test for it before using the text. Remarks are plain
 * strings with no language columns, one text for every language.
 */
#include "vocabulary.h"

namespace sampledata {

namespace {
// Columns: English, German, Swedish, French, Spanish.
const Term kService[] = {
    {{"Oil filter", "Ölfilter", "Oljefilter", "Filtre à huile", "Filtro de aceite"}},
    {{"Air filter", "Luftfilter", "Luftfilter", "Filtre à air", "Filtro de aire"}},
    {{"Fuel filter", "Kraftstofffilter", "Bränslefilter", "Filtre à carburant", "Filtro de combustible"}},
    {{"Spark plug", "Zündkerze", "Tändstift", "Bougie d'allumage", "Bujía"}},
    {{"Wiper blade", "Wischerblatt", "Torkarblad", "Balai d'essuie-glace", "Escobilla limpiaparabrisas"}},
};
// Six engine parts. The exhaust manifold has a null French column, so any code reading column 3
// for this group meets a null here and must skip the entry or fall back.
const Term kEngine[] = {
    {{"Cylinder head gasket", "Zylinderkopfdichtung", "Topplockspackning", "Joint de culasse", "Junta de culata"}},
    {{"Timing belt", "Zahnriemen", "Kamrem", "Courroie de distribution", "Correa de distribución"}},
    {{"Water pump", "Wasserpumpe", "Vattenpump", "Pompe à eau", "Bomba de agua"}},
    {{"Radiator", "Kühler", "Kylare", "Radiateur", "Radiador"}},
    {{"Cooling fan", "Lüfter", "Kylfläkt", "Ventilateur", "Ventilador"}},
    {{"Exhaust manifold", "Abgaskrümmer", "Avgasgrenrör", nullptr, "Colector de escape"}},
};
// Five electrical parts, all five columns filled. Swedish "Generator" and German "Lichtmaschine"
// are the same part, so a search by text must not assume one word per part across languages.
const Term kElectrical[] = {
    {{"Alternator", "Lichtmaschine", "Generator", "Alternateur", "Alternador"}},
    {{"Starter motor", "Anlasser", "Startmotor", "Démarreur", "Motor de arranque"}},
    {{"Headlamp", "Scheinwerfer", "Strålkastare", "Projecteur", "Faro"}},
    {{"Tail lamp", "Rückleuchte", "Baklykta", "Feu arrière", "Piloto trasero"}},
    {{"Window regulator motor", "Fensterhebermotor", "Fönsterhissmotor", "Moteur lève-vitre", "Motor elevalunas"}},
};
// Five transmission parts, every column filled.
const Term kTransmission[] = {
    {{"Clutch disc", "Kupplungsscheibe", "Kopplingslamell", "Disque d'embrayage", "Disco de embrague"}},
    {{"Clutch release bearing", "Ausrücklager", "Urtrampningslager", "Butée d'embrayage", "Cojinete de embrague"}},
    {{"Drive shaft", "Antriebswelle", "Drivaxel", "Arbre de transmission", "Árbol de transmisión"}},
    {{"Universal joint", "Kreuzgelenk", "Knut", "Cardan", "Junta universal"}},
    {{"Gear lever", "Schalthebel", "Växelspak", "Levier de vitesses", "Palanca de cambio"}},
};
// Five brake parts, every column filled.
const Term kBrakes[] = {
    {{"Brake disc", "Bremsscheibe", "Bromsskiva", "Disque de frein", "Disco de freno"}},
    {{"Brake pad", "Bremsbelag", "Bromsbelägg", "Plaquette de frein", "Pastilla de freno"}},
    {{"Brake caliper", "Bremssattel", "Bromsok", "Étrier de frein", "Pinza de freno"}},
    {{"Brake master cylinder", "Hauptbremszylinder", "Huvudcylinder", "Maître-cylindre", "Bomba de freno"}},
    {{"Parking brake cable", "Handbremsseil", "Handbromsvajer", "Câble de frein à main", "Cable de freno de mano"}},
};
// Only four steering parts. Group sizes run from four to six, so no caller may assume a fixed
// number of sections per group.
const Term kSteering[] = {
    {{"Steering rack", "Lenkgetriebe", "Styrväxel", "Crémaillère de direction", "Cremallera de dirección"}},
    {{"Tie rod end", "Spurstangenkopf", "Styrled", "Rotule de direction", "Rótula de dirección"}},
    {{"Power steering pump", "Servopumpe", "Servopump", "Pompe de direction assistée", "Bomba de dirección"}},
    {{"Steering wheel", "Lenkrad", "Ratt", "Volant", "Volante"}},
};
// Six suspension and wheel parts, the other group of six besides the engine.
const Term kSuspension[] = {
    {{"Wheel bearing", "Radlager", "Hjullager", "Roulement de roue", "Rodamiento de rueda"}},
    {{"Shock absorber", "Stoßdämpfer", "Stötdämpare", "Amortisseur", "Amortiguador"}},
    {{"Coil spring", "Schraubenfeder", "Spiralfjäder", "Ressort hélicoïdal", "Muelle helicoidal"}},
    {{"Control arm", "Querlenker", "Länkarm", "Bras de suspension", "Brazo de suspensión"}},
    {{"Stabiliser bar", "Stabilisator", "Krängningshämmare", "Barre stabilisatrice", "Barra estabilizadora"}},
    {{"Wheel rim", "Felge", "Fälg", "Jante", "Llanta"}},
};
// Five body parts, every column filled.
const Term kBody[] = {
    {{"Front bumper", "Stoßfänger vorn", "Stötfångare fram", "Pare-chocs avant", "Parachoques delantero"}},
    {{"Bonnet", "Motorhaube", "Motorhuv", "Capot", "Capó"}},
    {{"Door mirror", "Außenspiegel", "Backspegel", "Rétroviseur extérieur", "Retrovisor exterior"}},
    {{"Windscreen", "Windschutzscheibe", "Vindruta", "Pare-brise", "Parabrisas"}},
    {{"Door handle", "Türgriff", "Dörrhandtag", "Poignée de porte", "Manilla de puerta"}},
};
// Five interior parts. The sun visor has a null Spanish column, the second missing translation
// among the part names.
const Term kInterior[] = {
    {{"Seat belt", "Sicherheitsgurt", "Säkerhetsbälte", "Ceinture de sécurité", "Cinturón de seguridad"}},
    {{"Front seat", "Vordersitz", "Framstol", "Siège avant", "Asiento delantero"}},
    {{"Floor mat", "Fußmatte", "Golvmatta", "Tapis de sol", "Alfombrilla"}},
    {{"Heater control panel", "Heizungsbedienteil", "Värmereglage", "Commande de chauffage", "Mando de calefacción"}},
    {{"Sun visor", "Sonnenblende", "Solskydd", "Pare-soleil", nullptr}},
};
// Four accessories, like steering the smallest group.
const Term kAccessories[] = {
    {{"Towbar", "Anhängerkupplung", "Dragkrok", "Attelage", "Enganche de remolque"}},
    {{"Roof rack", "Dachträger", "Takräcke", "Galerie de toit", "Baca"}},
    {{"Mud flap", "Schmutzfänger", "Stänkskydd", "Bavette", "Faldilla"}},
    {{"First aid kit", "Verbandkasten", "Förbandslåda", "Trousse de secours", "Botiquín"}},
};

// Ten groups, in the order groups() returns them. Each part array turns into a span that carries
// its own length, so adding or removing a part needs no count changed here. "Motor" fills three
// columns of the engine group's name, so a keyword table built from these texts holds the same
// word under several language numbers.
const GroupWords kGroups[] = {
    {{{"Service and maintenance", "Wartung und Service", "Service och underhåll", "Entretien", "Mantenimiento"}},
     kService},
    {{{"Engine", "Motor", "Motor", "Moteur", "Motor"}}, kEngine},
    {{{"Electrical system", "Elektrische Anlage", "Elsystem", "Équipement électrique", "Sistema eléctrico"}},
     kElectrical},
    {{{"Power transmission", "Kraftübertragung", "Kraftöverföring", "Transmission", "Transmisión"}}, kTransmission},
    {{{"Brakes", "Bremsen", "Bromsar", "Freins", "Frenos"}}, kBrakes},
    {{{"Steering", "Lenkung", "Styrning", "Direction", "Dirección"}}, kSteering},
    {{{"Suspension and wheels", "Radaufhängung und Räder", "Hjulupphängning och hjul", "Suspension et roues",
       "Suspensión y ruedas"}},
     kSuspension},
    {{{"Body", "Karosserie", "Kaross", "Carrosserie", "Carrocería"}}, kBody},
    {{{"Interior", "Innenausstattung", "Inredning", "Intérieur", "Interior"}}, kInterior},
    {{{"Accessories", "Zubehör", "Tillbehör", "Accessoires", "Accesorios"}}, kAccessories},
};

// Six small parts listed under a main part. German and Swedish share "Mutter", another word that
// repeats across columns.
const Term kFasteners[] = {
    {{"Screw", "Schraube", "Skruv", "Vis", "Tornillo"}},
    {{"Nut", "Mutter", "Mutter", "Écrou", "Tuerca"}},
    {{"Washer", "Unterlegscheibe", "Bricka", "Rondelle", "Arandela"}},
    {{"Clip", "Klammer", "Clips", "Agrafe", "Grapa"}},
    {{"Seal", "Dichtring", "Tätning", "Joint", "Retén"}},
    {{"Bracket", "Halter", "Hållare", "Support", "Soporte"}},
};

// Eight heading words. German "Reparatursatz" is capitalised as a noun while the other columns are
// lower case, so heading text is used as written and not re-cased.
const Term kQualifiers[] = {
    {{"front", "vorn", "fram", "avant", "delantero"}},
    {{"rear", "hinten", "bak", "arrière", "trasero"}},
    {{"left", "links", "vänster", "gauche", "izquierdo"}},
    {{"right", "rechts", "höger", "droit", "derecho"}},
    {{"upper", "oben", "övre", "supérieur", "superior"}},
    {{"lower", "unten", "nedre", "inférieur", "inferior"}},
    {{"complete", "komplett", "komplett", "complet", "completo"}},
    {{"repair kit", "Reparatursatz", "reparationssats", "kit de réparation", "kit de reparación"}},
};

// Seven supplementary description lines. Sizes and torques are plain text in each language, not
// numbers that code reads.
const Term kSupplements[] = {
    {{"with seal", "mit Dichtung", "med tätning", "avec joint", "con junta"}},
    {{"ventilated", "innenbelüftet", "ventilerad", "ventilé", "ventilado"}},
    {{"diameter 280 mm", "Durchmesser 280 mm", "diameter 280 mm", "diamètre 280 mm", "diámetro 280 mm"}},
    {{"incl. fasteners", "inkl. Befestigung", "inkl. fästdetaljer", "avec fixations", "incl. fijaciones"}},
    {{"black", "schwarz", "svart", "noir", "negro"}},
    {{"chrome", "verchromt", "krom", "chromé", "cromado"}},
    {{"heavy duty", "verstärkt", "förstärkt", "renforcé", "reforzado"}},
};

// Twelve footnotes. The last has only its English column filled and four nulls, so every
// non-English listing has at most eleven footnote texts.
const Term kFootnotes[] = {
    {{"Only for cars with towbar", "Nur für Fahrzeuge mit Anhängerkupplung", "Endast bilar med dragkrok",
      "Uniquement avec attelage", "Sólo con enganche"}},
    {{"Only for cars with air conditioning", "Nur mit Klimaanlage", "Endast bilar med AC",
      "Uniquement avec climatisation", "Sólo con aire acondicionado"}},
    {{"Tighten to 110 Nm", "Anzugsmoment 110 Nm", "Dra till 110 Nm", "Serrer à 110 Nm", "Apretar a 110 Nm"}},
    {{"Replace in pairs", "Paarweise ersetzen", "Byts parvis", "Remplacer par paire", "Sustituir por pares"}},
    {{"Cold climate version", "Kälteausführung", "Kallklimatutförande", "Version grand froid", "Versión clima frío"}},
    {{"Police and taxi version", "Polizei- und Taxiausführung", "Polis- och taxiutförande", "Version police et taxi",
      "Versión policía y taxi"}},
    {{"Exchange part available", "Austauschteil lieferbar", "Utbytesdel finns", "Pièce d'échange disponible",
      "Pieza de intercambio disponible"}},
    {{"Use sealing compound", "Dichtmittel verwenden", "Använd tätningsmedel", "Utiliser de la pâte d'étanchéité",
      "Usar sellador"}},
    {{"Painted parts are supplied primed", "Lackierteile werden grundiert geliefert",
      "Lackerade detaljer levereras grundade", "Livré apprêté", "Se suministra imprimado"}},
    {{"See service bulletin 26-4", "Siehe Service-Bulletin 26-4", "Se servicemeddelande 26-4", "Voir bulletin 26-4",
      "Ver boletín 26-4"}},
    {{"Sport version", "Sportausführung", "Sportutförande", "Version sport", "Versión deportiva"}},
    {{"Alternative part, check before ordering", nullptr, nullptr, nullptr, nullptr}},
};

// Six free remarks, one text each and no translation. They are typed as bare strings rather than
// Term, which is why remarks() returns a span of const char* const.
const char* const kRemarks[] = {
    "Only with towbar", "Except turbo", "Heated", "Not for police cars", "Chrome trim", "Use with adhesive",
};
} // namespace

// Each accessor returns a span over its file-local static array: the span's size is the array's
// element count, no text is copied, and the span stays valid for the whole run.
std::span<const GroupWords> groups()
{
    return kGroups;
}
std::span<const Term> fasteners()
{
    return kFasteners;
}
std::span<const Term> qualifiers()
{
    return kQualifiers;
}
std::span<const Term> supplements()
{
    return kSupplements;
}
std::span<const Term> footnotes()
{
    return kFootnotes;
}
std::span<const char* const> remarks()
{
    return kRemarks;
}

} // namespace sampledata
