#pragma once
// A small map that keeps the most recently used entries and forgets the oldest beyond its
// capacity: the drawing caches (gradients, shape masks, text layouts) are all this. Not
// thread-safe; each cache is per thread.
#include <cstddef>
#include <list>
#include <map>
#include <utility>

template <class Key, class Value>
class RecentCache {
public:
    explicit RecentCache(size_t capacity) : capacity_(capacity) {}

    // The value for the key, made with make() on a miss. A value that make() leaves empty
    // (converts to false) is returned but not kept.
    template <class Make>
    Value find(const Key& key, Make make) {
        if (auto hit = index_.find(key); hit != index_.end()) {
            entries_.splice(entries_.begin(), entries_, hit->second);
            return entries_.front().second;
        }
        Value value = make();
        if (!value) return value;
        entries_.emplace_front(key, value);
        index_[key] = entries_.begin();
        if (entries_.size() > capacity_) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        return value;
    }

    void clear() {
        index_.clear();
        entries_.clear();
    }

private:
    using Entries = std::list<std::pair<Key, Value>>;
    size_t capacity_;
    Entries entries_;  // most recently used first
    std::map<Key, typename Entries::iterator> index_;
};
