#include "orbit_envelope/envelope/object_groups.hpp"

#include <algorithm>
#include <limits>

namespace larkspan::orbit_envelope {

std::uint32_t ObjectGroups::add(const std::string& designation) {
    ordered_.reset();
    // Variants of one object usually stand together: skip the lookup then.
    if (names_.empty() || names_[last_] != designation) {
        const auto [it, added] = ids_.try_emplace(designation, static_cast<std::uint32_t>(names_.size()));
        if (added) names_.push_back(designation);
        last_ = it->second;
    }
    object_.push_back(last_);
    return last_;
}

void ObjectGroups::absorb(ObjectGroups&& part, const std::function<void(std::size_t)>& each) {
    ordered_.reset();
    // The part's objects are its own numbers: each becomes this one's at the
    // part's first sample of it.
    constexpr std::uint32_t UNSET = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> ids(part.names_.size(), UNSET);
    for (const std::uint32_t local : part.object_) {
        if (ids[local] == UNSET) {
            add(part.names_[local]);
            ids[local] = last_;
        } else {
            object_.push_back(ids[local]);
        }
        if (each) each(object_.size() - 1);
    }
    part = ObjectGroups();
}

const ObjectGroups::Ordered& ObjectGroups::ordered() const {
    if (ordered_) return *ordered_;
    // Sample indices ordered by object (a counting sort), objects by name.
    Ordered& g = ordered_.emplace();
    const std::size_t n = object_.size();
    g.start.assign(names_.size() + 1, 0);
    for (const auto k : object_) ++g.start[k + 1];
    for (std::size_t k = 0; k < names_.size(); ++k) g.start[k + 1] += g.start[k];
    g.members.resize(n);
    {
        std::vector<std::size_t> next(g.start.begin(), g.start.end() - 1);
        for (std::size_t k = 0; k < n; ++k) g.members[next[object_[k]]++] = static_cast<std::uint32_t>(k);
    }
    g.order.resize(names_.size());
    for (std::uint32_t k = 0; k < g.order.size(); ++k) g.order[k] = k;
    // std::string compares bytes as unsigned: UTF-8 byte order is code-point order.
    std::sort(g.order.begin(), g.order.end(), [&](auto a, auto b) { return names_[a] < names_[b]; });
    return *ordered_;
}

}  // namespace larkspan::orbit_envelope
