#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vocalith {

// Most recent first, at most eight; a file added again moves to the top.
class RecentFiles {
public:
    static constexpr std::size_t kMax = 8;

    void assign(std::vector<std::string> files)
    {
        files_.clear();
        for (auto& f : files)
            if (!f.empty() && files_.size() < kMax && std::find(files_.begin(), files_.end(), f) == files_.end())
                files_.push_back(std::move(f));
    }

    void add(const std::string& file)
    {
        files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
        files_.insert(files_.begin(), file);
        if (files_.size() > kMax)
            files_.resize(kMax);
    }

    void remove(const std::string& file) { files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end()); }

    const std::vector<std::string>& files() const { return files_; }
    bool empty() const { return files_.empty(); }

private:
    std::vector<std::string> files_;
};

}  // namespace vocalith
