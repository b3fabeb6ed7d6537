/*
 * Maps a POSIX locale name to a Windows language id through two tables: exact territory names
 * first, then the bare language with sub-language 1 in the bits above the low ten.
 */
#include "platform/resources/language_id.h"

#include <cstdlib>
#include <string>

namespace plat {
namespace {

struct Primary {
    const char* code;
    uint16_t id;
};
const Primary kPrimary[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hi", 0x39}, {"ms", 0x3E},
};

// Territories whose id is not the language's default sub-language.
struct Territory {
    const char* name;
    uint16_t id;
};
const Territory kTerritory[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"en_ZA", 0x1C09}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A},
    {"es_AR", 0x2C0A}, {"it_CH", 0x0810}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"zh_TW", 0x0404},
    {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"nl_BE", 0x0813}, {"sv_FI", 0x081D},
    {"nn_NO", 0x0814},
};

}  // namespace

uint16_t LanguageIdFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    size_t end = locale.find_first_of(".@");
    // npos keeps the whole name; "de_CH.UTF-8" becomes "de_CH" and is found in kTerritory as
    // 0x0807. The match is exact and case-sensitive.
    std::string name(locale.substr(0, end));
    for (const auto& t : kTerritory)
        if (name == t.name) return t.id;
    // "de_DE" is not in kTerritory, so "de" gives (1 << 10) | 0x07 = 0x0407.
    std::string lang = name.substr(0, name.find('_'));
    // A bare or unlisted "zh" gives 0x0804, the same id as zh_CN, not the 0x0404 the rule below
    // would give.
    if (lang == "zh") return 0x0804;
    for (const auto& p : kPrimary)
        if (lang == p.code) return static_cast<uint16_t>((1u << 10) | p.id);
    // Names in neither table, such as "C", "POSIX" or "", fall through to US English.
    return kLangEnglishUS;
}

uint16_t SystemDefaultLangId() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable that is set but empty is skipped, so the next one in LC_ALL, LC_MESSAGES,
        // LANG order is used.
        if (v && *v) return LanguageIdFromLocale(v);
    }
    return kLangEnglishUS;
}

}  // namespace plat
