/*
 * Stores report rows as slices, each packing its cells' text end to end with two offset tables:
 * cellEnds (where each cell ends in text) and rowEnds (where each row ends in cellEnds). addCell
 * and endRow grow the open slice. At 8192 rows or 1 MiB of text, closeSlice seals it into full_:
 * in memory while the budget allows, otherwise appended to an unlinked temporary file. sliceOf
 * finds a row's slice by binary search on firstRow and reads file slices back through a four-entry
 * cache.
 */
#include "platform/report_rows.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/safe_file.h"

namespace vc {

namespace {

// A slice is full at this many rows, or at this much text.
constexpr std::size_t SliceRows = 8192;
constexpr std::size_t SliceText = std::size_t{1} << 20;

}  // namespace

// The temporary file, in $TMPDIR or /tmp, removed as soon as it is made: nobody else opens it,
// and it is gone when closed, crash or not.
class ReportRows::File {
public:
    File() : folder_(folder()) {
        std::string name = folder_ + "/varcanto-report-XXXXXX";
        // mkstemp fills in the six X's of name in place, which is why the string's own buffer is
        // passed and why unlink can use name afterwards.
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) throw failure("creare", errno);
        ::unlink(name.c_str());
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Where the slice went. A slice that could not be written all takes no room: the next one
    // goes where it began.
    std::uint64_t append(const Slice& s) {
        // The writes advance a local cursor, and end_ moves only once all three have succeeded, so
        // a throw leaves end_ untouched.
        const std::uint64_t at = end_;
        std::uint64_t to = at;
        write(s.text.data(), s.text.size(), to);
        write(s.cellEnds.data(), 4 * s.cellEnds.size(), to);
        write(s.rowEnds.data(), 4 * s.rowEnds.size(), to);
        end_ = to;
        return at;
    }

    void read(const Full& f, Slice& s) const {
        // The sizes come from the Full record, so the three reads cover exactly what append wrote,
        // in the same order.
        s.text.resize(f.textBytes);
        s.cellEnds.resize(f.cells);
        s.rowEnds.resize(f.rows);
        std::uint64_t from = f.offset;
        read(s.text.data(), s.text.size(), from);
        read(s.cellEnds.data(), 4 * s.cellEnds.size(), from);
        read(s.rowEnds.data(), 4 * s.rowEnds.size(), from);
    }

private:
    static std::string folder() {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && *tmp ? tmp : "/tmp";
    }

    ReportError failure(const std::string& what, int err) const {
        return ReportError(ReportError::DataFailed, "Impossibile " + what + " il file temporaneo del report nella cartella " +
                                                        folder_ + ": " + safe_file::cause(err));
    }

    void write(const void* bytes, std::size_t n, std::uint64_t& at) {
        whole(::pwrite, static_cast<const char*>(bytes), n, at, "scrivere", ENOSPC);
    }
    void read(void* bytes, std::size_t n, std::uint64_t& at) const {
        whole(::pread, static_cast<char*>(bytes), n, at, "leggere", EIO);
    }

    // Calls pwrite or pread again until every byte is through; a call that moves nothing fails
    // with 'nothing'.
    template <class Call, class Byte>
    void whole(Call call, Byte* p, std::size_t n, std::uint64_t& at, const char* what, int nothing) const {
        while (n > 0) {
            const ssize_t done = call(fd_, p, n, static_cast<off_t>(at));
            if (done < 0 && errno == EINTR) continue;
            // A call that moves no bytes would loop forever, so a 0 from pwrite is reported as a
            // full disk (ENOSPC), and a 0 from pread, an end of file before the slice is whole, as
            // EIO.
            if (done <= 0) throw failure(what, done < 0 ? errno : nothing);
            p += done;
            n -= static_cast<std::size_t>(done);
            at += static_cast<std::uint64_t>(done);
        }
    }

    std::string folder_;
    int fd_ = -1;
    std::uint64_t end_ = 0;
};

// memory is the byte budget for full slices kept in memory; with 0, every slice goes to the file,
// since a closed slice holds at least one rowEnds entry.
ReportRows::ReportRows(std::size_t memory) : memory_(memory) {}

ReportRows::ReportRows(std::initializer_list<std::vector<std::string>> rows) : ReportRows() {
    for (const auto& r : rows) push_back(r);
}

void ReportRows::push_back(const std::vector<std::string>& cells) {
    for (const auto& c : cells) addCell(c);
    endRow();
}

void ReportRows::addCell(std::string_view text) {
    // A slice closes only at a row's end, so one long row can push the text far past SliceText;
    // this check keeps every offset exact as a uint32.
    if (open_.text.size() + text.size() > UINT32_MAX) throw ReportError(ReportError::DataFailed, "Riga del report troppo lunga");
    open_.text += text;
    open_.cellEnds.push_back(static_cast<std::uint32_t>(open_.text.size()));
}

void ReportRows::endRow() {
    // rowEnds holds a running count of cells, so a row's count is the difference between
    // neighbouring entries: rows of 3 and 2 cells give rowEnds {3, 5}.
    open_.rowEnds.push_back(static_cast<std::uint32_t>(open_.cellEnds.size()));
    if (open_.rowEnds.size() >= SliceRows || open_.text.size() >= SliceText) closeSlice();
}

// The slice goes to memory while the budget allows, else to the file. When the file cannot take
// it the rows stay in the open slice, and the next row tries again.
void ReportRows::closeSlice() {
    Full f;
    f.firstRow = openFirst_;
    f.textBytes = static_cast<std::uint32_t>(open_.text.size());
    f.cells = static_cast<std::uint32_t>(open_.cellEnds.size());
    f.rows = static_cast<std::uint32_t>(open_.rowEnds.size());
    // The check is made per slice, so a smaller slice can still stay in memory after a larger one
    // went to the file.
    if (inMemory_ + open_.bytes() <= memory_) {
        open_.text.shrink_to_fit();
        open_.cellEnds.shrink_to_fit();
        open_.rowEnds.shrink_to_fit();
        inMemory_ += open_.bytes();
        f.inMemory = std::make_shared<const Slice>(std::move(open_));
    } else {
        if (!file_) file_ = std::make_shared<File>();
        // append throws before full_ changes, so no Full record ever points at a slice the file
        // lacks.
        f.offset = file_->append(open_);
    }
    full_.push_back(std::move(f));
    openFirst_ += full_.back().rows;
    open_ = Slice{};
}

const ReportRows::Slice& ReportRows::sliceOf(std::size_t row, std::size_t& local) const {
    if (row >= openFirst_) {
        local = row - openFirst_;
        return open_;
    }
    // upper_bound finds the first slice that starts after row, and the one before it holds the
    // row. With slices starting at 0 and 8192, row 9000 falls in the second, at local 808.
    const auto full = std::upper_bound(full_.begin(), full_.end(), row,
                                       [](std::size_t r, const Full& f) { return r < f.firstRow; }) - 1;
    local = row - full->firstRow;
    if (full->inMemory) return *full->inMemory;
    const auto index = static_cast<std::size_t>(full - full_.begin());
    for (const auto& [i, slice] : readBack_)
        if (slice && i == index) return *slice;
    auto slice = std::make_shared<Slice>();
    file_->read(*full, *slice);
    // The slots are reused in turn, so the fifth distinct slice read back evicts the first and
    // invalidates string_views into it.
    auto& slot = readBack_[nextReadBack_++ % readBack_.size()];
    slot = {index, std::move(slice)};
    return *slot.second;
}

std::size_t ReportRows::cells(std::size_t row) const {
    std::size_t local = 0;
    const Slice& s = sliceOf(row, local);
    return s.rowEnds[local] - (local == 0 ? 0 : s.rowEnds[local - 1]);
}

std::string_view ReportRows::cell(std::size_t row, std::size_t k) const {
    std::size_t local = 0;
    const Slice& s = sliceOf(row, local);
    // i is the cell's index among the slice's cells. With rowEnds {3, 5} and cellEnds {2, 5, 9,
    // 10, 14}, row 1, k 1 gives i 4 and the text from 10 to 14.
    const std::size_t i = (local == 0 ? 0 : s.rowEnds[local - 1]) + k;
    const std::size_t begin = i == 0 ? 0 : s.cellEnds[i - 1];
    return std::string_view(s.text).substr(begin, s.cellEnds[i] - begin);
}

std::size_t ReportRows::slicesOnDisk() const {
    return static_cast<std::size_t>(std::count_if(full_.begin(), full_.end(), [](const Full& f) { return !f.inMemory; }));
}

bool ReportRows::operator==(const ReportRows& o) const {
    // Only the cell texts are compared, not how the rows are split into slices or where they are
    // kept.
    if (size() != o.size()) return false;
    for (std::size_t r = 0; r < size(); ++r)
        if ((*this)[r] != o[r]) return false;
    return true;
}

std::vector<std::string> ReportRows::operator[](std::size_t row) const {
    std::vector<std::string> out;
    // Each cell is copied into a string, so the result outlives any eviction of its slice.
    for (std::size_t k = 0; k < cells(row); ++k) out.emplace_back(cell(row, k));
    return out;
}

}  // namespace vc
