#pragma once
// Reading and writing the files of the site folder so that a crash, a power cut or another local
// user cannot cost, forge or steal them: each write is on the disk when it returns and goes
// through a temporary name nobody can foresee; nothing is opened that is not a regular file (a
// pipe or a device planted under a site file's name would hang or harm the program); and a
// symbolic link is followed only when it is trusted, that is owned by the program's user or by
// root and ending at a regular file (an administrator may keep a site file on another disk).
// Any other link is refused, for reads and writes alike.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vc::safe_file {

// A site file larger than this is not one the program wrote: it is refused, not read.
inline constexpr std::size_t ReadLimit = 16 * 1024 * 1024;

struct ReadResult {
    enum class Status { Read, Missing, Unusable };
    Status status = Status::Missing;
    std::string content;  // the file's bytes, when Read
    std::string why;      // what keeps the file from being read, when Unusable (Italian, for messages)
};

// The whole content of 'file', read without ever blocking: a name that is missing is Missing
// (a trusted link to nothing is Unusable), a name that stands for anything but a readable regular
// file of at most 'limit' bytes is Unusable.
ReadResult read(const std::string& file, std::size_t limit = ReadLimit);

// The operator's message for a file that cannot be read: it names the file and the cause.
std::string unreadable(const std::string& file, const std::string& why);

// The operator's words for a system error number ("il disco è pieno").
std::string cause(int err);

// Why 'file' could not be opened as a regular file, without opening it; nothing when it is one,
// or when the name is free (a free name behind a link is not). For files another library opens.
std::optional<std::string> problem(const std::string& file);

// Why 'file', which a library makes and removes of its own accord beside a site file (a database's
// journal), could not be used as it stands: only a regular file of the program's user or of
// 'owner' (the site file's) is; a link never is, trusted or not, since nobody sets one up there.
// Nothing when it is usable, or when the name is free.
std::optional<std::string> sideProblem(const std::string& file, unsigned owner);

// Replaces 'file' with 'content'. The text goes to a new temporary file beside the file written
// (the target of a trusted link, else 'file'), which then takes its name, so a crash leaves the old
// file or the new one, never a part. The new file keeps the mode of the one it replaces, narrowed
// to 'mode' when given; a new name gets 'mode', else 0644. Returns false when it cannot, with the
// cause in 'why' when asked.
bool replace(const std::string& file, std::string_view content, std::optional<unsigned> mode = std::nullopt,
             std::string* why = nullptr);

// As replace(), for a file another library writes (a database): 'build' gets the name of the new
// temporary file, already created empty with its final mode, and fills it; it is then forced to
// the disk and takes its name. When 'build' throws, the temporary file is removed and the
// exception goes on; files 'build' left beside it are its own to remove.
bool replaceBy(const std::string& file, const std::function<void(const std::string& temp)>& build,
               std::optional<unsigned> mode = std::nullopt, std::string* why = nullptr);

// Appends 'bytes' to 'file' (or to the target of a trusted link there), creating it with 'mode'
// when the name is free. Returns false when it cannot, with the cause in 'why' when asked, and
// then leaves the file as it was.
bool append(const std::string& file, std::string_view bytes, unsigned mode = 0644, std::string* why = nullptr);

// ---- Files of the program's own ----
// A file only the program writes and later acts on (the pending journal and what it keeps beside
// it) is never reached through a link, whoever made it, and never used when another user owns
// it: what it holds is replayed as the program's own decisions.

// Why the name 'file' does not hold a file of the program's own: a link, anything but a regular
// file, a file of another user. Nothing when it does, or when the name is free.
std::optional<std::string> notOwn(const std::string& file);

// As append(), for a file of the program's own, created private (0600) when the name is free.
bool appendOwn(const std::string& file, std::string_view bytes, std::string* why = nullptr);

// As replace(), for a file of the program's own, made private (0600).
bool replaceOwn(const std::string& file, std::string_view content, std::string* why = nullptr);

// Hands the lines of the program's own file 'file' to 'each' in order, without their LF, holding
// no more than 'longest' bytes of a line at a time: a longer one comes in pieces, each but the
// last with 'more' set. The last line of a file that does not end with a LF comes with 'ended'
// false. Missing when the name is free; Unusable, with the cause in 'why', when it holds anything
// but a readable file of the program's own. 'each' returning false ends the read. 'content' stays
// empty.
struct Piece {
    std::string_view text;
    bool more = false;   // the line goes on in the next piece
    bool ended = true;   // a LF ends the line
};
ReadResult readLinesOwn(const std::string& file, std::size_t longest, const std::function<bool(const Piece&)>& each);

// Removes the program's own file 'file' and makes its absence last. False when the name is free,
// holds anything else, or cannot be removed.
bool removeOwn(const std::string& file);

// Renames whatever stands at 'file' (a link itself, never what it points to) to a free name beside
// it that says why it is there: the name with '.' & 'tag' before its extension, then '.2', '.3', ...
// when taken. Returns the new name; nothing, with the cause in 'why', when it cannot.
std::optional<std::string> setAside(const std::string& file, const std::string& tag, std::string* why = nullptr);

}  // namespace vc::safe_file
