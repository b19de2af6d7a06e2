// The game's text tables (localizations/strings.csv, and strings_rf.csv for
// Rimefall) in Latin-1 with one column per language, and a balance file of
// name/value pairs.
#include <sstream>
#include <string>
#include <vector>

#include "Port/System/PortStrings.h"
#include "SamplePack.h"

namespace samplepack {
namespace {

// One line of the table before it is encoded. The rows are built as plain UTF-8 with real line
// feeds; Table does the line breaking, escaping and Latin-1 conversion when it writes them, so
// code that adds rows must not escape anything itself.
struct Row {
  // Table writes the key as it stands, without passing it through Cell, so it has to be plain
  // ASCII with no comma, quote or line feed. A key ending in "_INFO" also has its texts broken
  // into short lines.
  std::string key;
  // The order is fixed by the header line in Table, and the arrays in Species and the sentence
  // forms are indexed the same way. A fifth language needs a change in all of them and in the
  // loops that count to 4.
  std::string text[4];  // en, de, fr, es (UTF-8 here, Latin-1 in the file)
};

// One cell as the game's CSV reader takes it back: backslashes, quotes and
// line feeds escaped, and the cell quoted when it holds a delimiter.
std::string Cell(const std::string& utf8) {
  // The conversion comes before the loop, so the escaping works on the bytes that end up in the
  // file. The characters tested below are ASCII and have the same value in both encodings.
  std::string latin1 = Port::Utf8ToLatin1(utf8);
  std::string out;
  // Whether quotes are needed is known only once the whole text has been seen, so the loop just
  // takes note of it and the last line adds them.
  bool quote = false;
  for (char c : latin1) {
    // The backslash has to be escaped along with the quote. Otherwise a text holding a real
    // backslash followed by an n would read back as a line feed.
    if (c == '\\' || c == '"') {
      // The escape goes in front and the character itself is kept: say "hi" becomes say \"hi\". A
      // quote alone does not make the cell a quoted one.
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // Two characters, a backslash and an n, take the place of the line feed, so a row stays on
      // one physical line of the file however many lines its texts have.
      out += "\\n";
    } else {
      // A semicolon counts as a delimiter as well, although Table itself separates cells with
      // commas. The French observer text with " ; " is therefore written in quotes even though it
      // holds no comma.
      if (c == ',' || c == ';') quote = true;
      out += c;
    }
  }
  // The outer quotes are added after the escaping, so they are the only bare quotes in the cell.
  // The text a,b gives "a,b", and an empty text gives an empty cell without quotes.
  return quote ? "\"" + out + "\"" : out;
}

// The hunt set-up prints an item's info text as it stands, right-aligned
// beside the cells: the game's info texts carry line breaks that keep each
// line within the panel, at most width characters.
std::string BreakLines(const std::string& utf8, std::size_t width) {
  // A text that already holds a line feed is returned untouched, even if one of its lines is
  // longer than width. One break set by hand thus turns off the automatic breaking for the whole
  // text.
  if (utf8.find('\n') != std::string::npos) return utf8;
  // Counts characters rather than bytes, since the text is still UTF-8 here and an accented letter
  // takes two bytes. "Wähle" is 6 bytes but counts as 5; measured in bytes, accented lines would
  // break too early.
  auto characters = [](const std::string& word) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out; the first byte of a
    // character is counted. For "Ñ", the bytes C3 91, only C3 adds one.
    for (unsigned char c : word) n += (c & 0xC0) != 0x80;
    return n;
  };
  // The finished lines, each with its line feed, collect in out, while line holds the one still
  // being filled.
  std::string out, line;
  // The length in characters is carried beside the string because line.size() would give bytes. It
  // must change together with line in each step below.
  std::size_t lineLength = 0;
  // Reading word by word splits at white space, so runs of spaces shrink to one and spaces at
  // either end are lost. That suits sentences, but a text that relies on its trailing space, such
  // as "Score: ", must not come through here.
  std::istringstream words(utf8);
  for (std::string word; words >> word;) {
    // A placeholder is measured as it is spelled, not as the number that later replaces it:
    // "-%d%%" counts as 5 characters.
    const std::size_t length = characters(word);
    // The 1 is the space that would join the word to the line. "Hunt in full daylight." comes to
    // exactly 22 and stays whole at width 22, while "Hunt in the first light." would reach 17 + 1
    // + 6 = 24, so "light." moves down. The test for a non-empty line keeps a word longer than
    // width from leaving an empty line before it; such a word gets a line of its own and runs
    // over.
    if (lineLength > 0 && lineLength + 1 + length > width) {
      out += line + "\n";
      line.clear();
      lineLength = 0;
    }
    // The space is put in only between two words of the same line, so neither a new line nor the
    // text starts with one, and no line ends with one.
    if (lineLength > 0) {
      line += ' ';
      ++lineLength;
    }
    line += word;
    lineLength += length;
  }
  // The last line is still in line and has not been added to out. It gets no line feed, and a text
  // without words gives an empty string.
  return out + line;
}

// The size test comes first because size() - 5 is unsigned and would wrap round for a shorter key.
// It asks for more than 5 characters, so the bare key "_INFO" does not count. STR_DAY_INFO does;
// STR_SHOP_RESUPPLIES_DESCRIPTION_1 does not, and its texts keep the breaks they were written
// with.
bool IsInfoText(const std::string& key) { return key.size() > 5 && key.compare(key.size() - 5, 5, "_INFO") == 0; }

// Builds the whole file as one string: the header, then one line for each row in the order given.
// Keys are neither sorted nor checked for duplicates. The caller chooses the line end and whether
// the last row gets one.
std::string Table(const std::vector<Row>& rows, const char* lineEnd, bool endLastLine) {
  // The header names the columns in the order of Row::text. It takes its line end in any case, so
  // a table without rows is still one complete line.
  std::string text = std::string("STRING_ID,en,de,fr,es") + lineEnd;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    text += r.key;
    // Breaking has to come before Cell: it works on UTF-8 and adds real line feeds, which Cell
    // then turns into \n. The English STR_OBSERVER_MODE_INFO breaks after 18 characters and,
    // because of its semicolon, ends up as "Watch the animals;\nnobody notices you." with the
    // quotes. Texts of other keys go to Cell unbroken, which keeps the trailing spaces of labels
    // like "Time: ".
    for (const std::string& t : r.text) text += "," + Cell(IsInfoText(r.key) ? BreakLines(t, 22) : t);
    // The line end stands between rows, and after the last one only if endLastLine is set.
    if (i + 1 < rows.size() || endLastLine) text += lineEnd;
  }
  return text;
}

// Texts both games share.
const std::vector<Row> kCommonRows = {
    {"STR_HUNT", {"HUNT", "JAGEN", "CHASSER", "CAZAR"}},
    {"STR_OPTIONS", {"OPTIONS", "OPTIONEN", "OPTIONS", "OPCIONES"}},
    {"STR_MORE", {"MORE", "MEHR", "PLUS", "MÁS"}},
    {"STR_HELP", {"HELP", "HILFE", "AIDE", "AYUDA"}},
    {"STR_ABOUT", {"ABOUT", "ÜBER", "À PROPOS", "ACERCA DE"}},
    {"STR_BACK", {"BACK", "ZURÜCK", "RETOUR", "ATRÁS"}},
    {"STR_NEXT", {"NEXT", "WEITER", "SUIVANT", "SIGUIENTE"}},
    {"STR_GO", {"GO!", "LOS!", "C'EST PARTI !", "¡VAMOS!"}},
    {"STR_BUY", {"BUY", "KAUFEN", "ACHETER", "COMPRAR"}},
    {"STR_OK", {"OK", "OK", "OK", "OK"}},
    {"STR_NO", {"NO", "NEIN", "NON", "NO"}},
    {"STR_ON", {"ON", "AN", "OUI", "SÍ"}},
    {"STR_OFF", {"OFF", "AUS", "NON", "NO"}},
    {"STR_CREDITS", {"CREDITS", "CREDITS", "CRÉDITS", "CRÉDITOS"}},
    {"STR_ACHIEVEMENTS", {"ACHIEVEMENTS", "ERFOLGE", "SUCCÈS", "LOGROS"}},
    {"STR_NO_ADS", {"No video is available right now.", "Gerade ist kein Video verfügbar.",
                    "Aucune vidéo n'est disponible pour le moment.", "No hay ningún vídeo disponible ahora."}},
    {"STR_OFFLINE", {"You are offline.", "Du bist offline.", "Vous êtes hors ligne.", "Estás sin conexión."}},
    {"STR_GAME_EDITION", {"Desktop edition", "Desktop-Ausgabe", "Édition bureau", "Edición de escritorio"}},
    {"STR_YOUR_ACCOUNT", {"YOUR ACCOUNT", "DEIN KONTO", "VOTRE COMPTE", "TU CUENTA"}},
    {"STR_PROGRESS_SYNCHRONIZED", {"Progress synchronized.", "Fortschritt synchronisiert.", "Progression synchronisée.",
                                   "Progreso sincronizado."}},
    {"STR_SOUND_VOLUME", {"SOUND VOLUME", "LAUTSTÄRKE", "VOLUME SONORE", "VOLUMEN"}},
    {"STR_SENSITIVITY", {"SENSITIVITY", "EMPFINDLICHKEIT", "SENSIBILITÉ", "SENSIBILIDAD"}},
    {"STR_INVERT_HORIZONTAL", {"INVERT HORIZONTAL", "HORIZONTAL UMKEHREN", "INVERSER L'AXE HORIZONTAL",
                               "INVERTIR HORIZONTAL"}},
    {"STR_INVERT_VERTICAL", {"INVERT VERTICAL", "VERTIKAL UMKEHREN", "INVERSER L'AXE VERTICAL", "INVERTIR VERTICAL"}},
    {"STR_MEASUREMENT", {"UNITS", "EINHEITEN", "UNITÉS", "UNIDADES"}},
    {"STR_METRIC", {"METRIC", "METRISCH", "MÉTRIQUE", "MÉTRICO"}},
    {"STR_IMPERIAL", {"IMPERIAL", "IMPERIAL", "IMPÉRIAL", "IMPERIAL"}},
    {"STR_BLOOD_TRAILS", {"BLOOD TRAILS", "BLUTSPUREN", "TRACES DE SANG", "RASTROS DE SANGRE"}},
    {"STR_GRAPHICS", {"GRAPHICS", "GRAFIK", "GRAPHISMES", "GRÁFICOS"}},
    {"STR_GRAPHICS_AUTO", {"AUTO", "AUTO", "AUTO", "AUTO"}},
    {"STR_GRAPHICS_BEST_PERFORMANCE", {"BEST PERFORMANCE", "BESTE LEISTUNG", "PERFORMANCES", "RENDIMIENTO"}},
    {"STR_GRAPHICS_BEST_QUALITY", {"BEST QUALITY", "BESTE QUALITÄT", "QUALITÉ", "CALIDAD"}},
    {"STR_GRAPHICS_POWER_SAVING", {"POWER SAVING", "STROMSPAREN", "ÉCONOMIE D'ÉNERGIE", "AHORRO DE ENERGÍA"}},
    {"STR_GRASS", {"GRASS", "GRAS", "HERBE", "HIERBA"}},
    {"STR_LOW", {"LOW", "NIEDRIG", "BAS", "BAJO"}},
    {"STR_MEDIUM", {"MEDIUM", "MITTEL", "MOYEN", "MEDIO"}},
    {"STR_HIGH", {"HIGH", "HOCH", "ÉLEVÉ", "ALTO"}},
    {"STR_SHOW_FPS", {"SHOW FPS", "FPS ANZEIGEN", "AFFICHER LES IPS", "MOSTRAR FPS"}},
    {"STR_RESET_TO_DEFAULTS", {"RESET TO DEFAULTS", "ZURÜCKSETZEN", "RÉINITIALISER", "RESTABLECER"}},
    {"STR_PRIVACY_MENU_BUTTON", {"PRIVACY", "DATENSCHUTZ", "CONFIDENTIALITÉ", "PRIVACIDAD"}},
    {"STR_PRIVACY_MENU_CMP_BUTTON", {"PRIVACY CHOICES", "DATENSCHUTZ-OPTIONEN", "CHOIX DE CONFIDENTIALITÉ",
                                     "OPCIONES DE PRIVACIDAD"}},
    {"STR_PRIVACY_MENU_REVOKE_BUTTON", {"REVOKE CONSENT", "ZUSTIMMUNG WIDERRUFEN", "RETIRER LE CONSENTEMENT",
                                        "RETIRAR EL CONSENTIMIENTO"}},
    {"STR_PRIVACY_POLICY", {"PRIVACY POLICY", "DATENSCHUTZERKLÄRUNG", "POLITIQUE DE CONFIDENTIALITÉ",
                            "POLÍTICA DE PRIVACIDAD"}},
    {"STR_PRIVACY_TOU", {"TERMS OF USE", "NUTZUNGSBEDINGUNGEN", "CONDITIONS D'UTILISATION", "CONDICIONES DE USO"}},
    {"STR_HELP_CONTROLS", {"CONTROLS", "STEUERUNG", "COMMANDES", "CONTROLES"}},
    {"STR_HELP_DINOPEDIA", {"DINOPEDIA", "DINOPEDIA", "DINOPÉDIE", "DINOPEDIA"}},
    {"STR_HELP_HUNTING", {"HUNTING", "JAGD", "CHASSE", "CAZA"}},
    {"STR_HELP_SCORING", {"SCORING", "PUNKTE", "SCORE", "PUNTUACIÓN"}},
    {"STR_AREA_MAP", {"AREA MAP", "GEBIETSKARTE", "CARTE DE LA ZONE", "MAPA DE LA ZONA"}},
    {"STR_DAWN_FULL", {"DAWN", "MORGENGRAUEN", "AUBE", "AMANECER"}},
    {"STR_DAWN_INFO", {"Hunt in the first light.", "Jage im ersten Licht.", "Chassez aux premières lueurs.",
                       "Caza con las primeras luces."}},
    {"STR_DAY_FULL", {"DAY", "TAG", "JOUR", "DÍA"}},
    {"STR_DAY_INFO", {"Hunt in full daylight.", "Jage bei vollem Tageslicht.", "Chassez en plein jour.",
                      "Caza a plena luz del día."}},
    {"STR_NIGHT_FULL", {"NIGHT", "NACHT", "NUIT", "NOCHE"}},
    {"STR_NIGHT_INFO", {"Hunt in the dark.", "Jage im Dunkeln.", "Chassez dans l'obscurité.", "Caza en la oscuridad."}},
    {"STR_NO_DINO", {"NO SPECIES", "KEINE ART", "AUCUNE ESPÈCE", "NINGUNA ESPECIE"}},
    {"STR_NO_DINO_INFO", {"Choose at least one species.", "Wähle mindestens eine Art.",
                          "Choisissez au moins une espèce.", "Elige al menos una especie."}},
    {"STR_NO_WEAPON", {"NO WEAPON", "KEINE WAFFE", "AUCUNE ARME", "NINGUNA ARMA"}},
    {"STR_NO_WEAPON_INFO", {"Choose at least one weapon.", "Wähle mindestens eine Waffe.", "Choisissez au moins une arme.",
                            "Elige al menos un arma."}},
    {"STR_OBSERVER_MODE", {"OBSERVER", "BEOBACHTER", "OBSERVATEUR", "OBSERVADOR"}},
    {"STR_OBSERVER_MODE_FULL", {"OBSERVER MODE", "BEOBACHTERMODUS", "MODE OBSERVATEUR", "MODO OBSERVADOR"}},
    {"STR_OBSERVER_MODE_INFO", {"Watch the animals; nobody notices you.", "Beobachte die Tiere; niemand bemerkt dich.",
                                "Observez les animaux ; personne ne vous remarque.",
                                "Observa a los animales; nadie te nota."}},
    {"STR_RADAR_FULL", {"RADAR", "RADAR", "RADAR", "RADAR"}},
    {"STR_RADAR_INFO", {"Shows the animals nearby. Without it: +%d%% score.", "Zeigt Tiere in der Nähe. Ohne: +%d%% Punkte.",
                        "Montre les animaux proches. Sans : +%d%% de score.",
                        "Muestra los animales cercanos. Sin él: +%d%% de puntos."}},
    {"STR_CAMOUFLAGE_FULL", {"CAMOUFLAGE", "TARNUNG", "CAMOUFLAGE", "CAMUFLAJE"}},
    {"STR_CAMOUFLAGE_INFO", {"Harder to see. -%d%% score.", "Schwerer zu sehen. -%d%% Punkte.",
                             "Plus difficile à voir. -%d%% de score.", "Más difícil de ver. -%d%% de puntos."}},
    {"STR_COVER_SCENT_FULL", {"COVER SCENT", "DUFTTARNUNG", "MASQUE D'ODEUR", "OLOR ENCUBIERTO"}},
    {"STR_COVER_SCENT_INFO", {"Harder to smell. -%d%% score.", "Schwerer zu riechen. -%d%% Punkte.",
                              "Plus difficile à sentir. -%d%% de score.", "Más difícil de oler. -%d%% de puntos."}},
    {"STR_TRANQUILIZER_FULL", {"TRANQUILIZER", "BETÄUBUNG", "TRANQUILLISANT", "TRANQUILIZANTE"}},
    {"STR_TRANQUILIZER_INFO", {"Animals sleep instead of dying. +%d%% score.",
                               "Tiere schlafen statt zu sterben. +%d%% Punkte.",
                               "Les animaux dorment au lieu de mourir. +%d%% de score.",
                               "Los animales duermen en vez de morir. +%d%% de puntos."}},
    {"STR_COST", {"COST:", "KOSTEN:", "COÛT :", "COSTE:"}},
    {"STR_LICENSE_COST", {"LICENCE:", "LIZENZ:", "LICENCE :", "LICENCIA:"}},
    {"STR_AMMO_COST", {"AMMO:", "MUNITION:", "MUNITIONS :", "MUNICIÓN:"}},
    {"STR_AMMO_COST_SHORT", {"AMMO", "MUN.", "MUN.", "MUN."}},
    {"STR_MAX_DINOS_RESTRICT", {"You can take at most %d species.", "Du kannst höchstens %d Arten wählen.",
                                "Vous pouvez prendre au plus %d espèces.", "Puedes llevar como máximo %d especies."}},
    {"STR_SURVIVE", {"SURVIVE", "ÜBERLEBEN", "SURVIE", "SUPERVIVENCIA"}},
    {"STR_LOADING_AREA", {"LOADING...", "LADEN...", "CHARGEMENT...", "CARGANDO..."}},
    {"STR_WEAPON1", {"PISTOL", "PISTOLE", "PISTOLET", "PISTOLA"}},
    {"STR_WEAPON1_INFO", {"Light and quick.", "Leicht und schnell.", "Léger et rapide.", "Ligera y rápida."}},
    {"STR_WEAPON2", {"SHOTGUN", "SCHROTFLINTE", "FUSIL À POMPE", "ESCOPETA"}},
    {"STR_WEAPON2_INFO", {"Wide spread, short range.", "Breite Streuung, kurze Reichweite.", "Large dispersion, courte portée.",
                          "Gran dispersión, corto alcance."}},
    {"STR_WEAPON3", {"DOUBLE BARREL", "DOPPELFLINTE", "DOUBLE CANON", "DOBLE CAÑÓN"}},
    {"STR_WEAPON3_INFO", {"Two shots, then reload.", "Zwei Schüsse, dann nachladen.", "Deux coups, puis recharger.",
                          "Dos disparos y recargar."}},
    {"STR_WEAPON4", {"CROSSBOW", "ARMBRUST", "ARBALÈTE", "BALLESTA"}},
    {"STR_WEAPON4_INFO", {"Silent and precise.", "Leise und genau.", "Silencieuse et précise.", "Silenciosa y precisa."}},
    {"STR_WEAPON5", {"RIFLE", "GEWEHR", "FUSIL", "RIFLE"}},
    {"STR_WEAPON5_INFO", {"Strong at any range.", "Stark auf jede Entfernung.", "Puissant à toute distance.",
                          "Potente a cualquier distancia."}},
    {"STR_WEAPON6", {"SNIPER RIFLE", "SCHARFSCHÜTZENGEWEHR", "FUSIL DE PRÉCISION", "RIFLE DE FRANCOTIRADOR"}},
    {"STR_WEAPON6_INFO", {"With a scope, for far targets.", "Mit Zielfernrohr, für ferne Ziele.",
                          "Avec lunette, pour les cibles lointaines.", "Con mira, para blancos lejanos."}},
    {"STR_REVOLVER", {"REVOLVER", "REVOLVER", "REVOLVER", "REVÓLVER"}},
    {"STR_REVOLVER_INFO", {"Heavy rounds.", "Schwere Patronen.", "Balles lourdes.", "Balas pesadas."}},
    {"STR_PHOTO_CAMERA", {"CAMERA", "KAMERA", "APPAREIL PHOTO", "CÁMARA"}},
    {"STR_SHOP_BUY", {"BUY", "KAUFEN", "ACHETER", "COMPRAR"}},
    {"STR_SHOP_WATCH_VIDEO", {"WATCH VIDEO", "VIDEO ANSEHEN", "VOIR LA VIDÉO", "VER VÍDEO"}},
    {"STR_SHOP_POPUP_TITLE", {"NOT ENOUGH CREDITS", "NICHT GENUG CREDITS", "PAS ASSEZ DE CRÉDITS",
                              "CRÉDITOS INSUFICIENTES"}},
    {"STR_SHOP_POPUP_TEXT", {"Hunt more.", "Jage mehr.", "Chassez plus.", "Caza más."}},
    {"STR_SHOP_RESUPPLIES", {"RESUPPLIES", "NACHSCHUB", "RAVITAILLEMENTS", "SUMINISTROS"}},
    {"STR_SHOP_RESUPPLIES_DESCRIPTION_1", {"Watch a video\nfor %d free resupply.", "Sieh ein Video für\n%d Nachschub gratis.",
                                           "Regardez une vidéo\npour %d ravitaillement.",
                                           "Mira un vídeo para\n%d suministro gratis."}},
    {"STR_SHOP_RESUPPLIES_DESCRIPTION_2", {"Buy one for %s", "Einen für %s", "Un pour %s", "Uno por %s"}},
    {"STR_SHOP_RELOCATES", {"RELOCATIONS", "UMSIEDLUNGEN", "DÉPLACEMENTS", "REUBICACIONES"}},
    {"STR_SHOP_RELOCATES_DESCRIPTION_1", {"Watch a video\nfor %d free relocation.", "Sieh ein Video für\n%d Umsiedlung gratis.",
                                          "Regardez une vidéo\npour %d déplacement.",
                                          "Mira un vídeo para\n%d reubicación gratis."}},
    {"STR_SHOP_RELOCATES_DESCRIPTION_2", {"Buy one for %s", "Eine für %s", "Un pour %s", "Una por %s"}},
    {"STR_CREDITS_RECEIVED", {"You received %d credits!", "Du hast %d Credits erhalten!", "Vous avez reçu %d crédits !",
                              "¡Has recibido %d créditos!"}},
    {"STR_RELOCATION_RECEIVED", {"You received a relocation!", "Du hast eine Umsiedlung erhalten!",
                                 "Vous avez reçu un déplacement !", "¡Has recibido una reubicación!"}},
    {"STR_RESUPPLY_RECEIVED", {"You received a resupply!", "Du hast Nachschub erhalten!", "Vous avez reçu un ravitaillement !",
                               "¡Has recibido un suministro!"}},
    {"STR_UNLOCK_ITEM_DESCRIPTION", {"Unlock %s\nfor %d credits?", "%s für\n%d Credits freischalten?",
                                     "Débloquer %s\npour %d crédits ?", "¿Desbloquear %s\npor %d créditos?"}},
    {"STR_DAILYOFFER_TITLE", {"DAILY REWARD", "TÄGLICHE BELOHNUNG", "RÉCOMPENSE DU JOUR", "RECOMPENSA DIARIA"}},
    {"STR_DAILYOFFER_TEXT", {"Come back tomorrow\nfor another reward!", "Komm morgen wieder\nfür mehr Belohnung!",
                             "Revenez demain\npour une autre\nrécompense !", "¡Vuelve mañana\npor otra\nrecompensa!"}},
    {"STR_REVIVE_BUTTON_TEXT", {"REVIVE", "WIEDERBELEBEN", "RÉANIMER", "REVIVIR"}},
    {"STR_FEW_PTS_POPUP_SKIP", {"SKIP", "ÜBERSPRINGEN", "PASSER", "SALTAR"}},
    {"STR_GAME_MENU", {"MENU", "MENÜ", "MENU", "MENÚ"}},
    {"STR_GAME_OPTIONS", {"OPTIONS", "OPTIONEN", "OPTIONS", "OPCIONES"}},
    {"STR_GAME_RESTART", {"RESTART", "NEUSTART", "RECOMMENCER", "REINICIAR"}},
    {"STR_GAME_EXIT", {"EXIT", "BEENDEN", "QUITTER", "SALIR"}},
    {"STR_GAME_ESCAPE", {"EVACUATE", "EVAKUIEREN", "ÉVACUER", "EVACUAR"}},
    {"STR_GAME_RESULTS", {"RESULTS", "ERGEBNISSE", "RÉSULTATS", "RESULTADOS"}},
    {"STR_GAME_RESUPPLY", {"RESUPPLY", "NACHSCHUB", "RAVITAILLER", "SUMINISTRO"}},
    {"STR_GAME_STATISTICS", {"STATISTICS", "STATISTIK", "STATISTIQUES", "ESTADÍSTICAS"}},
    {"STR_RELOCATE", {"RELOCATE", "UMSIEDELN", "SE DÉPLACER", "REUBICAR"}},
    {"STR_GET_RELOCATE_AVAILABLE_TIME", {"Available in %d s", "Verfügbar in %d s", "Disponible dans %d s",
                                         "Disponible en %d s"}},
    {"STR_SPECIFY_DESTINATION", {"CHOOSE A DESTINATION", "WÄHLE EIN ZIEL", "CHOISISSEZ UNE DESTINATION",
                                 "ELIGE UN DESTINO"}},
    {"STR_SPECIFY_DESTINATION_POSITION", {"Tap the map where you want to go.", "Tippe auf der Karte auf dein Ziel.",
                                          "Touchez la carte là où vous voulez aller.",
                                          "Toca el mapa donde quieras ir."}},
    {"STR_EVACUATION_1", {"EVACUATION", "EVAKUIERUNG", "ÉVACUATION", "EVACUACIÓN"}},
    {"STR_EVACUATION_2", {"Pick-up in %d s", "Abholung in %d s", "Départ dans %d s", "Recogida en %d s"}},
    {"STR_RELOCATION_1", {"RELOCATION", "UMSIEDLUNG", "DÉPLACEMENT", "REUBICACIÓN"}},
    {"STR_RESUPPLY_ON_THE_WAY", {"Resupply on the way!", "Nachschub ist unterwegs!", "Ravitaillement en route !",
                                 "¡El suministro está en camino!"}},
    {"STR_SHOULD_PICK_UP_RESUPPLY", {"Pick up your resupply first.", "Hol zuerst deinen Nachschub ab.",
                                     "Récupérez d'abord votre ravitaillement.", "Recoge primero tu suministro."}},
    {"STR_NO_RESUPPLY_IN_WATER", {"No resupply in the water.", "Kein Nachschub im Wasser.",
                                  "Pas de ravitaillement dans l'eau.", "No hay suministros en el agua."}},
    {"STR_OUT_OF_AMMO", {"OUT OF AMMO", "KEINE MUNITION", "PLUS DE MUNITIONS", "SIN MUNICIÓN"}},
    {"STR_BINOCULARS_WEIGHT", {"Weight: ", "Gewicht: ", "Poids : ", "Peso: "}},
    {"STR_BINOCULARS_DISTANCE", {"Distance: ", "Entfernung: ", "Distance : ", "Distancia: "}},
    {"STR_PHOTOMODE_ZOOM", {"Zoom: ", "Zoom: ", "Zoom : ", "Zoom: "}},
    {"STR_PHOTOMODE_CAMERA_ROLL", {"PHOTOS", "FOTOS", "PHOTOS", "FOTOS"}},
    {"STR_RESTART_ORLY", {"Restart the hunt?", "Jagd neu starten?", "Recommencer la chasse ?", "¿Reiniciar la caza?"}},
    {"STR_RESTART_YES", {"YES", "JA", "OUI", "SÍ"}},
    {"STR_RESTART_NO", {"NO", "NEIN", "NON", "NO"}},
    {"STR_DELETE_TROPHY_ORLY", {"Delete this trophy?", "Diese Trophäe löschen?", "Supprimer ce trophée ?",
                                "¿Borrar este trofeo?"}},
    {"STR_DELETE_TROPHY_YES", {"YES", "JA", "OUI", "SÍ"}},
    {"STR_DELETE_TROPHY_NO", {"NO", "NEIN", "NON", "NO"}},
    {"STR_STATISTICS_HUNT", {"HUNT", "JAGD", "CHASSE", "CAZA"}},
    {"STR_STATISTICS_SURVIVE", {"SURVIVE", "ÜBERLEBEN", "SURVIE", "SUPERVIVENCIA"}},
    {"STR_STATISTICS_CONTINUE", {"CONTINUE", "WEITER", "CONTINUER", "CONTINUAR"}},
    {"STR_STATISTICS_PLAY_AGAIN", {"PLAY AGAIN", "NOCHMAL", "REJOUER", "JUGAR DE NUEVO"}},
    {"STR_ARCADE_DINOS", {"Kills: ", "Abschüsse: ", "Prises : ", "Presas: "}},
    {"STR_ARCADE_WAVES", {"Waves: ", "Wellen: ", "Vagues : ", "Oleadas: "}},
    {"STR_ARCADE_SCORE", {"Score: ", "Punkte: ", "Score : ", "Puntos: "}},
    {"STR_ARCADE_WAVES_TROPHY", {"Best waves: ", "Beste Wellen: ", "Meilleures vagues : ", "Mejores oleadas: "}},
    {"STR_ARCADE_SCORE_TROPHY", {"Best score: ", "Bester Punktestand: ", "Meilleur score : ", "Mejor puntuación: "}},
    {"STR_SHOTS_MADE", {"Shots: ", "Schüsse: ", "Tirs : ", "Disparos: "}},
    {"STR_SHOTS_SUCCEED", {"Hits: ", "Treffer: ", "Touchés : ", "Aciertos: "}},
    {"STR_ACCURACY", {"Accuracy: ", "Genauigkeit: ", "Précision : ", "Precisión: "}},
    {"STR_SHOOTING_SCORE", {"Shooting score: ", "Schusspunkte: ", "Score de tir : ", "Puntos de tiro: "}},
    {"STR_ACCURACY_SCORE", {"Accuracy bonus: ", "Genauigkeitsbonus: ", "Bonus de précision : ", "Bonus de precisión: "}},
    {"STR_PATH_TRAVELED", {"Distance walked: ", "Zurückgelegt: ", "Distance parcourue : ", "Distancia recorrida: "}},
    {"STR_DINOSAURS_HUNTED", {"Dinosaurs hunted: ", "Gejagte Dinosaurier: ", "Dinosaures chassés : ",
                              "Dinosaurios cazados: "}},
    {"STR_ESCAPED", {"YOU ESCAPED!", "DU BIST ENTKOMMEN!", "VOUS AVEZ FUI !", "¡HAS ESCAPADO!"}},
    {"STR_KILLED_WATER", {"YOU DROWNED!", "DU BIST ERTRUNKEN!", "VOUS VOUS ÊTES NOYÉ !", "¡TE HAS AHOGADO!"}},
    {"STR_KILLED_FOG", {"THE FOG KILLED YOU!", "DER NEBEL HAT DICH GETÖTET!", "LE BROUILLARD VOUS A TUÉ !",
                        "¡LA NIEBLA TE HA MATADO!"}},
    {"STR_CREDITS_EARNED", {"Credits earned: ", "Verdiente Credits: ", "Crédits gagnés : ", "Créditos ganados: "}},
    {"STR_CREDITS_TOTAL", {"Credits total: ", "Credits gesamt: ", "Total des crédits : ", "Créditos totales: "}},
    {"STR_TIME", {"Time: ", "Zeit: ", "Temps : ", "Tiempo: "}},
    {"STR_SCORE", {"Score: ", "Punkte: ", "Score : ", "Puntos: "}},
    {"STR_WAVE", {"Wave: ", "Welle: ", "Vague : ", "Oleada: "}},
    {"STR_TROPHY", {"TROPHY", "TROPHÄE", "TROPHÉE", "TROFEO"}},
    {"STR_TROPHY_NAME", {"Name: ", "Name: ", "Nom : ", "Nombre: "}},
    {"STR_TROPHY_SCORE", {"Score: ", "Punkte: ", "Score : ", "Puntos: "}},
    {"STR_TROPHY_WEIGHT", {"Weight: ", "Gewicht: ", "Poids : ", "Peso: "}},
    {"STR_TROPHY_LENGTH", {"Length: ", "Länge: ", "Longueur : ", "Longitud: "}},
    {"STR_TROPHY_RANGE", {"Range: ", "Entfernung: ", "Distance : ", "Distancia: "}},
    {"STR_TROPHY_WEAPON", {"Weapon: ", "Waffe: ", "Arme : ", "Arma: "}},
};

// An animal with the word used in its keys and its name in the four languages of Row::text. The
// pointers refer to string literals, so nothing has to be freed, and the names are copied into
// strings when a row is made.
struct Species {
  // This is part of a key and never shown as text, so it can differ from the English name:
  // BRONTOTERIY is shown as BRONTOTHERE, and T_REX as T-REX. Changing it changes the keys.
  const char* word;  // the key word
  const char* name[4];
};

// The order matters: the first kFernmoorHunted entries get a name and an info text, those after
// them only a name. A new hunted animal belongs before the dividing comment, and the count has to
// go up with it.
const Species kFernmoorSpecies[] = {
    {"PARASAUROLOPHUS", {"PARASAUROLOPHUS", "PARASAUROLOPHUS", "PARASAUROLOPHUS", "PARASAUROLOPHUS"}},
    {"ANKYLOSAURUS", {"ANKYLOSAURUS", "ANKYLOSAURUS", "ANKYLOSAURE", "ANQUILOSAURIO"}},
    {"STEGOSAURUS", {"STEGOSAURUS", "STEGOSAURUS", "STÉGOSAURE", "ESTEGOSAURIO"}},
    {"ALLOSAURUS", {"ALLOSAURUS", "ALLOSAURUS", "ALLOSAURE", "ALOSAURIO"}},
    {"CHASMOSAURUS", {"CHASMOSAURUS", "CHASMOSAURUS", "CHASMOSAURE", "CHASMOSAURIO"}},
    {"VELOCIRAPTOR", {"VELOCIRAPTOR", "VELOCIRAPTOR", "VÉLOCIRAPTOR", "VELOCIRRAPTOR"}},
    {"SPINOSAURUS", {"SPINOSAURUS", "SPINOSAURUS", "SPINOSAURE", "ESPINOSAURIO"}},
    {"CERATOSAURUS", {"CERATOSAURUS", "CERATOSAURUS", "CÉRATOSAURE", "CERATOSAURIO"}},
    {"T_REX", {"T-REX", "T-REX", "T-REX", "T-REX"}},
    {"PACHYCEPHALLOSAURUS", {"PACHYCEPHALOSAURUS", "PACHYCEPHALOSAURUS", "PACHYCÉPHALOSAURE", "PAQUICEFALOSAURIO"}},
    {"AMARGASAURUS", {"AMARGASAURUS", "AMARGASAURUS", "AMARGASAURE", "AMARGASAURIO"}},
    {"OVIRAPTOR", {"OVIRAPTOR", "OVIRAPTOR", "OVIRAPTOR", "OVIRRAPTOR"}},
    {"TROODON", {"TROODON", "TROODON", "TROODON", "TROODÓN"}},
    {"UTAHRAPTOR", {"UTAHRAPTOR", "UTAHRAPTOR", "UTAHRAPTOR", "UTAHRRAPTOR"}},
    {"CARNOTAURUS", {"CARNOTAURUS", "CARNOTAURUS", "CARNOTAURE", "CARNOTAURO"}},
    {"GIGANTORAPTOR", {"GIGANTORAPTOR", "GIGANTORAPTOR", "GIGANTORAPTOR", "GIGANTORRAPTOR"}},
    {"COELOPHYSIS", {"COELOPHYSIS", "COELOPHYSIS", "COELOPHYSIS", "CELOFISIS"}},
    {"IGUANODON", {"IGUANODON", "IGUANODON", "IGUANODON", "IGUANODONTE"}},
    // Creatures of the maps that are not hunted.
    {"ARCHAEOPTERYX", {"ARCHAEOPTERYX", "ARCHAEOPTERYX", "ARCHÉOPTÉRYX", "ARQUEÓPTERIX"}},
    {"BRACHIOSAURUS", {"BRACHIOSAURUS", "BRACHIOSAURUS", "BRACHIOSAURE", "BRAQUIOSAURIO"}},
    {"DIMETRODON", {"DIMETRODON", "DIMETRODON", "DIMÉTRODON", "DIMETRODONTE"}},
    {"DIMORPHODON", {"DIMORPHODON", "DIMORPHODON", "DIMORPHODON", "DIMORFODONTE"}},
    {"GALLIMIMUS", {"GALLIMIMUS", "GALLIMIMUS", "GALLIMIMUS", "GALLIMIMUS"}},
    {"MOSCHOPS", {"MOSCHOPS", "MOSCHOPS", "MOSCHOPS", "MOSCHOPS"}},
    {"PIG", {"PIG", "SCHWEIN", "COCHON", "CERDO"}},
    {"PTERANODON", {"PTERANODON", "PTERANODON", "PTÉRANODON", "PTERANODONTE"}},
};
// The number of entries above the dividing comment, from PARASAUROLOPHUS to IGUANODON. Nothing
// ties it to the array, so the two have to be changed together. AddSounds counts its animal calls
// to 18 with a number of its own.
constexpr int kFernmoorHunted = 18;

// In the order of their name keys, STR_ANIMAL1 to STR_ANIMAL15.
const Species kRimefallSpecies[] = {
    {"BRONTOTERIY", {"BRONTOTHERE", "BRONTOTHERIUM", "BRONTOTHÈRE", "BRONTOTERIO"}},
    {"WILD_BOAR", {"WILD BOAR", "WILDSCHWEIN", "SANGLIER", "JABALÍ"}},
    {"WOLF", {"WOLF", "WOLF", "LOUP", "LOBO"}},
    {"RHINOCEROS", {"WOOLLY RHINO", "WOLLNASHORN", "RHINOCÉROS LAINEUX", "RINOCERONTE LANUDO"}},
    {"DIATRYMA", {"DIATRYMA", "DIATRYMA", "DIATRYMA", "DIATRYMA"}},
    {"DEER", {"GIANT DEER", "RIESENHIRSCH", "MÉGALOCÉROS", "CIERVO GIGANTE"}},
    {"SMILODON", {"SMILODON", "SÄBELZAHNKATZE", "SMILODON", "SMILODÓN"}},
    {"MAMMOTH", {"MAMMOTH", "MAMMUT", "MAMMOUTH", "MAMUT"}},
    {"BEAR", {"CAVE BEAR", "HÖHLENBÄR", "OURS DES CAVERNES", "OSO CAVERNARIO"}},
    {"INDRICOTHERE", {"INDRICOTHERE", "INDRICOTHERIUM", "INDRICOTHÈRE", "INDRICOTERIO"}},
    {"HYAENODON", {"HYAENODON", "HYAENODON", "HYÉNODON", "HIENODONTE"}},
    {"BIGFOOT", {"BIGFOOT", "BIGFOOT", "BIGFOOT", "PIE GRANDE"}},
    {"DOEDICURUS", {"DOEDICURUS", "DOEDICURUS", "DOEDICURUS", "DOEDICURUS"}},
    {"ANDREWSARCHUS", {"ANDREWSARCHUS", "ANDREWSARCHUS", "ANDREWSARCHUS", "ANDREWSARCHUS"}},
    {"TITANIS", {"TITANIS", "TITANIS", "TITANIS", "TITANIS"}},
};

// Texts built from a species name, one form per language.
const char* kInfoForms[4] = {"%s: %%d points a trophy.", "%s: %%d Punkte je Trophäe.", "%s : %%d points par trophée.",
                             "%s: %%d puntos por trofeo."};
// These hold no %d, so the finished text has no placeholder left, unlike the info forms, whose
// doubled percent sign leaves a %d in the table.
const char* kKilledForms[4] = {"KILLED BY A %s!", "VON EINEM %s GETÖTET!", "TUÉ PAR UN %s !", "¡TE HA MATADO UN %s!"};

// Does the small part of printf that is needed here: it puts in the name and turns %% into %. The
// form "%s: %%d points a trophy." with WOLF gives "WOLF: %d points a trophy.", where the %d stays
// for whoever prints the text with a number.
std::string Fill(const char* form, const char* name) {
  std::string text = form;
  std::size_t at = text.find("%s");
  // Only the first %s is replaced, and a form without one is left as it is. The name goes in
  // before the percent signs are handled, so a %% inside a name would be shortened too.
  if (at != std::string::npos) text.replace(at, 2, name);
  // Set by the loop condition on each pass. The search starts from the front again every time, and
  // each replacement makes the text one character shorter, so the loop ends; a run of several
  // percent signs shrinks to a single one.
  std::size_t percent;
  while ((percent = text.find("%%")) != std::string::npos) text.replace(percent, 2, "%");
  return text;
}

// Makes a row of sentences from one form per language. The forms and the names share the index, so
// German form 1 always meets German name 1. The array parameter is really a pointer, and the
// compiler does not check that it has four entries.
Row FromForms(const std::string& key, const char* const forms[4], const Species& s) {
  Row row{key, {}};
  for (int l = 0; l < 4; ++l) row.text[l] = Fill(forms[l], s.name[l]);
  return row;
}

// A row with the bare names, which do not go through Fill.
Row Named(const std::string& key, const Species& s) { return Row{key, {s.name[0], s.name[1], s.name[2], s.name[3]}}; }

// The animals that get a STR_KILLED_ text in the first table. Each entry has to match a
// Species::word exactly, underscore included: "T-REX" would find nothing and its row would be left
// out without any error.
const char* kPredatorsFernmoor[] = {"ALLOSAURUS", "CARNOTAURUS", "CERATOSAURUS", "CHASMOSAURUS", "COELOPHYSIS",
                                    "GIGANTORAPTOR", "IGUANODON", "OVIRAPTOR", "SPINOSAURUS", "TROODON",
                                    "T_REX", "UTAHRAPTOR", "VELOCIRAPTOR"};

// Puts together the rows of strings.csv: the common texts, then two rows for each area, the
// animals, and the death messages. After the common rows that makes 14 for the areas, 26 names, 18
// info texts and 13 death messages.
std::vector<Row> FernmoorRows() {
  // A copy, because the common list is const and the rows below are appended to it.
  std::vector<Row> rows = kCommonRows;
  // The first index is the area and the second the language. The position gives the key: MIST LAKE
  // at index 1 becomes STR_AREA2, so a new order here would rename the areas.
  const char* areas[7][4] = {
      {"FERN VALLEY", "FARNTAL", "VALLÉE DES FOUGÈRES", "VALLE DE LOS HELECHOS"},
      {"MIST LAKE", "NEBELSEE", "LAC DES BRUMES", "LAGO DE LA NIEBLA"},
      {"RED CANYON", "ROTE SCHLUCHT", "CANYON ROUGE", "CAÑÓN ROJO"},
      {"ASH PLAINS", "ASCHEEBENE", "PLAINES DE CENDRE", "LLANURAS DE CENIZA"},
      {"DEEP FOREST", "TIEFER WALD", "FORÊT PROFONDE", "BOSQUE PROFUNDO"},
      {"STONE COAST", "STEINKÜSTE", "CÔTE DE PIERRE", "COSTA DE PIEDRA"},
      {"FIRE MOUNTAIN", "FEUERBERG", "MONTAGNE DE FEU", "MONTAÑA DE FUEGO"},
  };
  // One sentence serves all seven areas. Table breaks it at 22 characters, in English after "of
  // the", which is 21.
  const char* areaInfo[4] = {"A hunting area of the island.", "Ein Jagdgebiet der Insel.", "Une zone de chasse de l'île.",
                             "Una zona de caza de la isla."};
  // The 7 is the first dimension of areas, and the two have to agree.
  for (int i = 0; i < 7; ++i) {
    // The keys count from 1 and the array from 0, so this runs from STR_AREA1 to STR_AREA7.
    std::string key = "STR_AREA" + std::to_string(i + 1);
    rows.push_back({key, {areas[i][0], areas[i][1], areas[i][2], areas[i][3]}});
    // The suffix does more than tell the two rows apart: it is what makes Table break the text
    // into lines.
    rows.push_back({key + "_INFO", {areaInfo[0], areaInfo[1], areaInfo[2], areaInfo[3]}});
  }
  for (std::size_t i = 0; i < std::size(kFernmoorSpecies); ++i) {
    const Species& s = kFernmoorSpecies[i];
    rows.push_back(Named(std::string("STR_") + s.word, s));
    // The index decides which animals get an info text. IGUANODON at 17 still does; ARCHAEOPTERYX
    // at 18 gets only its name. The cast avoids comparing a signed with an unsigned number.
    if (static_cast<int>(i) < kFernmoorHunted) rows.push_back(FromForms(std::string("STR_") + s.word + "_INFO", kInfoForms, s));
  }
  // The words on the outside and the animals on the inside, so the rows follow the order of the
  // word list, and the names in four languages come from the species table instead of being
  // written twice.
  for (const char* word : kPredatorsFernmoor) {
    for (const Species& s : kFernmoorSpecies) {
      // One side is made a std::string so that the characters are compared. Two const char* would
      // be compared by address, and equal literals need not share one.
      if (std::string(s.word) == word) rows.push_back(FromForms(std::string("STR_KILLED_") + word, kKilledForms, s));
    }
  }
  return rows;
}

// Holds only the keys for which Rimefall has texts of its own, so unlike FernmoorRows it starts
// empty and leaves out the common rows. It makes 56 rows: 10 for the areas, one label, 30 for the
// animals and 15 death messages.
std::vector<Row> RimefallRows() {
  std::vector<Row> rows;
  // Five areas here against seven in the other table, so STR_AREA6 and STR_AREA7 have no row of
  // Rimefall's own.
  const char* areas[5][4] = {
      {"FROZEN RIVER", "GEFRORENER FLUSS", "RIVIÈRE GELÉE", "RÍO HELADO"},
      {"PINE HILLS", "KIEFERNHÜGEL", "COLLINES DES PINS", "COLINAS DE PINOS"},
      {"ICE FIELDS", "EISFELDER", "CHAMPS DE GLACE", "CAMPOS DE HIELO"},
      {"WOLF PASS", "WOLFSPASS", "COL DES LOUPS", "PASO DEL LOBO"},
      {"WHITE PEAK", "WEISSER GIPFEL", "PIC BLANC", "PICO BLANCO"},
  };
  const char* areaInfo[4] = {"A hunting area in the cold north.", "Ein Jagdgebiet im kalten Norden.",
                             "Une zone de chasse du grand nord.", "Una zona de caza en el frío norte."};
  // The keys are built as in FernmoorRows, so STR_AREA1 to STR_AREA5 and their info keys occur in
  // both tables with different texts.
  for (int i = 0; i < 5; ++i) {
    std::string key = "STR_AREA" + std::to_string(i + 1);
    rows.push_back({key, {areas[i][0], areas[i][1], areas[i][2], areas[i][3]}});
    rows.push_back({key + "_INFO", {areaInfo[0], areaInfo[1], areaInfo[2], areaInfo[3]}});
  }
  // This key is in the common rows too; here its text speaks of animals instead of dinosaurs. The
  // space at the end separates the label from the value after it and survives because the key does
  // not end in _INFO.
  rows.push_back({"STR_DINOSAURS_HUNTED", {"Animals hunted: ", "Gejagte Tiere: ", "Animaux chassés : ", "Animales cazados: "}});
  for (std::size_t i = 0; i < std::size(kRimefallSpecies); ++i) {
    const Species& s = kRimefallSpecies[i];
    // The number comes from the position in the array, not from the word: MAMMOTH at index 7 is
    // STR_ANIMAL8. Putting an animal in the middle shifts the keys of those after it.
    std::string key = "STR_ANIMAL" + std::to_string(i + 1);
    rows.push_back(Named(key, s));
    rows.push_back(FromForms(key + "_INFO", kInfoForms, s));
  }
  // These keys use the word instead of the number, as in STR_KILLED_MAMMOTH, so they do not depend
  // on the order. There is no separate list as for the first table: each animal of the array gets
  // a message.
  for (const Species& s : kRimefallSpecies) rows.push_back(FromForms(std::string("STR_KILLED_") + s.word, kKilledForms, s));
  return rows;
}

}  // namespace

// Adds the text tables, the balance file and the privacy documents to the pack. Apart from the
// second table, the contents are the same whatever pack.game is.
void AddTables(Pack& pack) {
  // strings.csv is the table of the shared game source, the same in both
  // packages; Rimefall's own table comes first and wins for its keys. Its
  // last line has no line end, as a hand-edited table may have.
  pack.Add("localizations/strings.csv", Table(FernmoorRows(), "\n", true));
  // Only game 1 gets the second table. It differs from the first in form as well: lines end in a
  // carriage return and a line feed, and the last row, STR_KILLED_TITANIS, ends with the file.
  if (pack.game == 1) pack.Add("localizations/strings_rf.csv", Table(RimefallRows(), "\r\n", false));
  // The lines differ in how the name is set apart from the value: an equals sign with spaces, one
  // without, a single space, or a tab. The values include whole numbers, negative ones and
  // decimals. Tidying the lines to a single style would drop those variants from the sample.
  pack.Add("balance/balance.txt",
           "DEFAULT_CREDITS = 75\n"
           "AREA2_PRICE 140\n"
           "AREA3_PRICE 210\n"
           "WEAPON_PISTOL_PRECISION=0.85\n"
           "SCORE_BONUS_TRANQUILIZER 25\n"
           "SCORE_BONUS_NO_RADAR 30\n"
           "SCORE_BONUS_COVER_SCENT -20\n"
           "SCORE_BONUS_CAMOUFLAGE -15\n"
           "SAMPLE_BONUS\t2.5\n");
  // The privacy policies the menus ask about, with the two documents of the
  // terms of use.
  pack.Add("config/user_privacy_config.json",
           "{\n"
           "  \"policies\": [\n"
           "    {\"name\": \"TermsOfUseAndPrivacy\", \"version\": \"1.0\", \"documents\": [\n"
           "      {\"name\": \"TermsOfUse\", \"resource\": \"terms_of_use.txt\"},\n"
           "      {\"name\": \"PrivacyPolicy\", \"resource\": \"privacy_policy.txt\"}]},\n"
           "    {\"name\": \"DataUsage\", \"version\": \"1.0\"},\n"
           "    {\"name\": \"UnderageStatus\", \"version\": \"1.0\"}\n"
           "  ]\n"
           "}\n");
  // The file name has to match the "resource" entry in the JSON above, which gives it without the
  // config/ folder. Renaming one means renaming the other.
  pack.Add("config/terms_of_use.txt", "Sample terms of use.\n");
  // Tied to its "resource" entry in the same way. The DataUsage and UnderageStatus policies list
  // no documents, so no text files go with them.
  pack.Add("config/privacy_policy.txt", "Sample privacy policy.\n");
}

}  // namespace samplepack
