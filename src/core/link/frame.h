#pragma once
// A reader frame: SOH, the command text, ENQ and one checksum byte. The checksum is 5 XOR every
// byte from the start up to, not including, the first ENQ; the station raises a raw 1 or 5 by
// one when it sends, a reader a raw 2 or 5 when it replies. Nothing here waits or touches a line:
// these are pure functions of the bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vc {

inline constexpr char SOH = 1, ENQ = 5;

// A reply longer than this is garbage: no reader answers with more.
inline constexpr std::size_t MassimaRisposta = 512;

// SOH & text & ENQ & the checksum byte (never 1 or 5).
std::string Incornicia(std::string_view testo);
// Whether a reply as received passes the frame and checksum checks. A reply that stopped right
// after its ENQ, without a checksum byte, passes when its raw checksum is 0.
bool RispostaValida(std::string_view risposta);
// The reply status: character 4 of a reply, or 0 for a reply shorter than that.
char StatoRisposta(std::string_view risposta);

// The length of the whole, checked reply of another reader at the head of what was received for
// 'frame', or 0 when none heads it. A reply to a command text that begins with a reader's 2-digit
// address echoes that address at characters 2-3, after its SOH; a reply that echoes other digits
// there answers an exchange that gave up on it. The reset "W" carries its letter where the address
// stands, and its reply puts its status there: neither is judged.
std::size_t RispostaAltrui(std::string_view frame, std::string_view ricevuto);

// What the bytes received so far of a reply tell the receiver to do next.
enum class FineRisposta {
    Attendi,      // no end yet: wait for more, or for the time-out
    Completa,     // ENQ and one byte after it, and the reply passes the checks
    TroppoLunga,  // past MassimaRisposta without an end
    Errata,       // ENQ and one byte after it, and the checks fail
};
// A reply ends by position: as soon as an ENQ is followed by exactly one more byte.
FineRisposta ControllaFine(std::string_view ricevuto);

}  // namespace vc
