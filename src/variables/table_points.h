#pragma once
// The variables of the linearisation editor's 32 table points: one manual level and one volume
// per point, "<prefix>0" .. "<prefix>31".

#include <array>
#include <string>

namespace ddc::variables {

inline constexpr int kTablePoints = 32;
using PointNames = std::array<std::string, kTablePoints>;

const PointNames& LevelPointNames();
const PointNames& VolumePointNames();

}  // namespace ddc::variables
