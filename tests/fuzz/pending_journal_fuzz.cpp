// The pending journal "TransitiSospesi.txt": any content is read without fault; what is read is
// UTF-8, whatever code page the file was in; every line not understood is copied aside as it
// stands; the journal is left ending with a whole line; and read again, it gives the same passages
// and nothing more to copy.
//
// Input: the journal's content.

#include "core/log/transiti_sospesi.h"
#include "fuzz/fuzz.h"
#include "platform/cp1252.h"

namespace vc::fuzz {

std::vector<std::string> Seeds() {
    // The journal tests' records: written today, with a byte-order mark and CR LF ends, a name in
    // code page 1252, marks of done and of history lines, lines cut short, a later format.
    const std::string r = "R\tid1\t10/12/2026 09:00:00\t+\t0001\t0001\tRossi\tMario\tINGRESSO\t10/12/2026\t09:00\t1\tIn\t"
                          "Passaggio";
    const std::string s = "S\tid2\t10/12/2026 09:00:00\t\t0002\t0002 riga";
    return {"V\t1\n" + r + "\n" + s + "\nA\tid2\t40\nD\tid1\n",
            "\xEF\xBB\xBF" + r + "\r\nP\tid3\t10/12/2026 09:00:00\t-\t0001\r\nZ\tid4\t10/12/2026 09:00:00\r\n",
            "R\tcp\t10/12/2026 09:00:00\t+\t0002\t0002\tM\xFCller\tJos\xE9\tINGRESSO\t10/12/2026\t09:00\t1\tIn\t"
            "Passaggio\n",
            r + "\nR  spazi  10/12/2026\n" + r.substr(0, 30), "V\t2\n" + r + "\n", "D\tid1\n" + r, "\n\n\\\t\\"};
}

namespace {

bool Utf8(const TransitoSospeso& v) {
    bool ok = cp1252::isUtf8(v.id) && cp1252::isUtf8(v.quando) && cp1252::isUtf8(v.badge);
    for (const std::string& campo : v.riga) ok = ok && cp1252::isUtf8(campo);
    return ok;
}

bool Uguali(const TransitiSospesi& a, const TransitiSospesi& b) {
    if (a.voci.size() != b.voci.size()) return false;
    for (std::size_t i = 0; i < a.voci.size(); ++i) {
        const TransitoSospeso &x = a.voci[i], &y = b.voci[i];
        if (x.tipo != y.tipo || x.id != y.id || x.quando != y.quando || x.presenza != y.presenza ||
            x.badge != y.badge || x.riga != y.riga || x.storicoDa != y.storicoDa)
            return false;
    }
    return true;
}

}  // namespace

}  // namespace vc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vc;
    const test::TempDir& cartella = fuzz::emptyFolder();
    const std::string giornale = cartella.file(sospesi::Giornale);
    const std::string illeggibili = cartella.file("TransitiSospesi.illeggibili.txt");
    const std::string contenuto(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(giornale, contenuto);

    TransitiSospesi letto;
    sospesi::Leggi(cartella.path(), letto);
    for (const TransitoSospeso& v : letto.voci) fuzz::check(fuzz::Utf8(v), "what is read is UTF-8");
    const std::string copiate = fuzz::readFile(illeggibili);
    for (std::size_t da = 0, a; da < copiate.size(); da = a + 1) {
        a = copiate.find('\n', da);
        fuzz::check(a != std::string::npos, "each line copied aside ends with its LF");
        fuzz::check(contenuto.find(copiate.substr(da, a - da)) != std::string::npos,
                    "a line copied aside is one of the journal's, as it stood");
    }
    const std::string dopo = fuzz::readFile(giornale);
    fuzz::check(dopo.empty() || dopo.back() == '\n', "the journal ends with a whole line");

    TransitiSospesi ancora;
    sospesi::Leggi(cartella.path(), ancora);
    fuzz::check(fuzz::Uguali(letto, ancora), "read again, the journal gives the same passages");
    fuzz::check(fuzz::readFile(illeggibili) == copiate, "read again, nothing more is copied aside");
    return 0;
}
