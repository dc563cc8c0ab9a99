// The process-wide pseudo-random generator: one seedable generator giving 0
// to 32767, whose state every user of the process shares (the PRBS
// excitation, the white-noise test signals and the simulator's controller
// noise): a user that seeds it reseeds it for everyone, as with the C
// runtime's generator.
//
//   ProcessRandom().Seed(37 * n & 0x7fff);
//   const int r = ProcessRandom().Next();   // 0 .. Random15::Max
#pragma once

// A 32-bit linear congruential generator (multiplier 214013, increment
// 2531011) returning bits 16 to 30 of its state. Seeded with the same number
// it gives the same numbers on every platform.
class Random15 {
public:
    static constexpr int Max = 32767;
    explicit Random15(unsigned seed = 1) : state_(seed) {}
    void Seed(unsigned seed) { state_ = seed; }
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7fffu);
    }

private:
    unsigned state_;
};

// The one generator of the process (seed 1 until someone seeds it).
Random15& ProcessRandom();
