// Text that enters the program from outside it (another program's rows in the database, a
// service's replies) as valid UTF-8: GTK, Pango, ICU and the JSON writer all stop or abort
// on anything else, so a stray byte must be mended where it comes in, not where it is shown.
#pragma once

#include <string>
#include <string_view>

namespace tvn {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF). NUL characters are valid characters here.
bool isValidUtf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one for each maximal ill-formed
// subpart (as Unicode recommends and browsers do); valid text comes back as it was.
std::string validUtf8(std::string text);

// JSON `text` with every "\u" escape of a lone surrogate (a high one not followed by a low
// one's escape, or a low one alone) written as "\uFFFD". The parser refuses such escapes,
// which would cost a whole reply for one mangled character; nothing else is touched.
std::string withLoneSurrogateEscapesReplaced(std::string text);

}  // namespace tvn
