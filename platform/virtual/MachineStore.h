#pragma once
// Where the machine-wide state lives: in memory (a private machine), or in a directory shared by the
// processes of one machine (state.json, replaced atomically under the flock of state.lock, watched
// with inotify). A damaged state file is refused with a reason; a change made over it starts from the
// last good state and moves the damaged file aside to state.json.damaged. Thread-safe.
#include "platform/virtual/MachineState.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class MachineStore {
public:
    virtual ~MachineStore() = default;

    // The stored state; nullopt (with the reason) when there is none yet or it is damaged.
    virtual std::optional<MachineState> load(std::string* error) = 0;
    // Applies the mutation to the stored state (or to `fallback` when there is none or it is damaged),
    // raises the generation and stores the result. nullopt (with the reason) when it cannot be stored.
    virtual std::optional<MachineState> update(const MachineState& fallback,
                                               const std::function<void(MachineState&)>& mutation,
                                               std::string* error) = 0;
    // A descriptor that becomes readable when the stored state may have changed (-1: never).
    virtual int changeDescriptor() const { return -1; }
    // Reads what the descriptor holds; true when the state file was replaced or written.
    virtual bool consumeChanges() { return false; }
};

class MemoryMachineStore : public MachineStore {
public:
    std::optional<MachineState> load(std::string* error) override;
    std::optional<MachineState> update(const MachineState& fallback, const std::function<void(MachineState&)>& mutation,
                                       std::string* error) override;

private:
    std::mutex mutex_;
    std::optional<MachineState> state_;
};

class DirectoryMachineStore : public MachineStore {
public:
    // Opens the machine directory, creating it (mode 0700) when `create` is set; an existing one of
    // this user is set to 0700. nullptr (with the reason) when it is missing, not a directory, or
    // another user's.
    static std::unique_ptr<DirectoryMachineStore> open(const std::string& directory, bool create, std::string* error);
    ~DirectoryMachineStore() override;

    std::optional<MachineState> load(std::string* error) override;
    std::optional<MachineState> update(const MachineState& fallback, const std::function<void(MachineState&)>& mutation,
                                       std::string* error) override;
    int changeDescriptor() const override;
    bool consumeChanges() override;

    const std::string& directory() const { return directory_; }
    std::string statePath() const { return directory_ + "/state.json"; }
    std::string eventsPath() const { return directory_ + "/events.jsonl"; }
    std::string socketPath(int32_t pid) const;

private:
    explicit DirectoryMachineStore(std::string directory) : directory_(std::move(directory)) {}
    bool write(const MachineState& state, std::string* error);

    std::string directory_;
    mutable std::mutex watchMutex_;
    mutable int inotifyFd_ = -1;
};
