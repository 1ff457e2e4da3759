#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vocalith {

// Most recent first, at most eight; a file added again moves to the top.
// The adds and removes since the list was read are kept, so that they can be
// replayed on the list another running editor has stored meanwhile.
class RecentFiles {
public:
    static constexpr std::size_t kMax = 8;

    void assign(std::vector<std::string> files)
    {
        files_.clear();
        changes_.clear();
        for (auto& f : files)
            if (!f.empty() && files_.size() < kMax && std::find(files_.begin(), files_.end(), f) == files_.end())
                files_.push_back(std::move(f));
    }

    void add(const std::string& file)
    {
        apply(files_, file, true);
        log(file, true);
    }

    void remove(const std::string& file)
    {
        apply(files_, file, false);
        log(file, false);
    }

    const std::vector<std::string>& files() const { return files_; }
    bool empty() const { return files_.empty(); }

    // The stored list with this list's changes since assign() made to it, in order.
    std::vector<std::string> mergedInto(const std::vector<std::string>& stored) const
    {
        RecentFiles merged;
        merged.assign(stored);
        for (const auto& [file, added] : changes_)
            apply(merged.files_, file, added);
        return merged.files_;
    }

private:
    // Only the last so many changes are replayed: the list holds eight entries.
    static constexpr std::size_t kMaxChanges = 64;

    static void apply(std::vector<std::string>& files, const std::string& file, bool added)
    {
        files.erase(std::remove(files.begin(), files.end(), file), files.end());
        if (!added)
            return;
        files.insert(files.begin(), file);
        if (files.size() > kMax)
            files.resize(kMax);
    }

    void log(const std::string& file, bool added)
    {
        changes_.emplace_back(file, added);
        if (changes_.size() > kMaxChanges)
            changes_.erase(changes_.begin());
    }

    std::vector<std::string> files_;
    std::vector<std::pair<std::string, bool>> changes_;
};

}  // namespace vocalith
