#pragma once
// A point in time on the platform clock (seconds since the 2001 reference date).
#include "platform/foundation/Clock.h"

class NSDate {
public:
    static NSDate date() { return NSDate(Clock::shared().now()); }
    static NSDate dateWithTimeIntervalSinceNow(double seconds) { return NSDate(Clock::shared().now() + seconds); }
    explicit NSDate(double secondsSinceReferenceDate) : t_(secondsSinceReferenceDate) {}

    double timeIntervalSinceReferenceDate() const { return t_; }
    double timeIntervalSince1970() const { return t_ + Clock::kReferenceDateUnixSeconds; }
    // Negative for a date in the past, as NSDate gives it.
    double timeIntervalSinceNow() const { return t_ - Clock::shared().now(); }
    double timeIntervalSinceDate(const NSDate& other) const { return t_ - other.t_; }

    bool operator==(const NSDate&) const = default;

private:
    double t_;
};
