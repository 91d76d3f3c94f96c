#pragma once
// Which object each variant belongs to: the collector's first part. Objects
// are numbered as they first appear; the rows list them by designation.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace larkspan::orbit_envelope {

class ObjectGroups {
public:
    void reserve(std::size_t samples) { object_.reserve(samples); }
    // Files the next sample under its object.
    //   Returned: the object's number
    std::uint32_t add(const std::string& designation);
    // Appends the samples of `part` in their order, its objects renumbered as
    // this one's; `each(sample)` runs after each with its index here.
    void absorb(ObjectGroups&& part, const std::function<void(std::size_t sample)>& each);

    std::size_t samples() const { return object_.size(); }
    std::size_t objects() const { return names_.size(); }
    std::uint32_t object_of(std::size_t sample) const { return object_[sample]; }
    const std::string& name(std::uint32_t object) const { return names_[object]; }
    // Whether a sample begins a new stretch of its object's consecutive samples.
    bool starts_stretch(std::size_t sample) const { return sample == 0 || object_[sample] != object_[sample - 1]; }

    // The samples by object, the objects by designation.
    struct Ordered {
        std::vector<std::size_t> start;      // members of object g: [start[g], start[g + 1])
        std::vector<std::uint32_t> members;  // sample indices, by object, each in file order
        std::vector<std::uint32_t> order;    // objects in ascending code-point order of their designation
        // The samples of the object at place i of the order.
        const std::uint32_t* begin(std::size_t i) const { return members.data() + start[order[i]]; }
        const std::uint32_t* end(std::size_t i) const { return members.data() + start[order[i] + 1]; }
    };
    // Made once, on first use after the last add.
    const Ordered& ordered() const;

private:
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::string> names_;
    std::uint32_t last_ = 0;
    std::vector<std::uint32_t> object_;  // one per sample
    mutable std::optional<Ordered> ordered_;
};

}  // namespace larkspan::orbit_envelope
