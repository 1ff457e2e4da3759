#include "midi/bulk_transfer.h"

#include "midi/midi_link.h"
#include "model/error.h"
#include "model/rounding.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vocalith {


std::string SendingText(std::size_t position, std::size_t length)
{
    return "Sending " + std::to_string(position) + " of " + std::to_string(length) + " bytes of data";
}

std::string SentText(std::size_t bytes, const std::string& port, double seconds)
{
    // Built forwards: GCC 12 sees an overlapping copy in an insert into the digits.
    const std::string plain = std::to_string(bytes);
    std::string digits;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0)
            digits += ',';
        digits += plain[i];
    }
    const long tenths = std::lround(std::max(seconds, 0.0) * 10);
    return "Sent " + digits + " bytes to " + port + " in " + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10) + " s";
}

void BulkTransfer::start(std::vector<std::uint8_t> dump)
{
    dump_ = std::move(dump);
    position_ = 0;
    handed_ = 0;
    running_ = true;
    link_.beginTransfer();
}

int BulkTransfer::percent() const
{
    if (dump_.empty())
        return 0;
    return static_cast<int>(RoundHalfEven(static_cast<long double>(position_) * 100 / dump_.size()));
}

bool BulkTransfer::tick(int blockSize)
{
    if (!running_)
        return true;
    const std::size_t block = static_cast<std::size_t>(std::max(blockSize, 1));
    const std::span<const std::uint8_t> all(dump_);
    const bool last = position_ + block >= dump_.size();
    const std::size_t count = last ? dump_.size() - position_ : block;
    try {
        handed_ += link_.sendTransferBlock(all.subspan(position_, count));
    } catch (const Error&) {
        finish(false);
        throw;
    }
    if (last) {
        // The position stays at the last full block: the dialog closes
        // without ever showing 100.
        finish(true);
        return true;
    }
    position_ += block;
    return false;
}

void BulkTransfer::cancel()
{
    if (running_)
        finish(true);
}

void BulkTransfer::finish(bool reportHeldFailures)
{
    running_ = false;
    if (reportHeldFailures) {
        link_.endTransfer();
        return;
    }
    try {
        link_.endTransfer();
    } catch (const Error&) {
        // The output has just refused a block; its text is told once.
    }
}

}  // namespace vocalith
