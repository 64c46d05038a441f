/*
 * Evaluates quadratic and cubic Bezier curves from their polynomial weights and samples them into
 * point lists. Both list overloads give Sample a lambda that holds the control points, so the
 * count check and the spacing of t are shared and just the curve formula differs.
 */
#include "shell/script/BezierUtils.h"

#include <stdexcept>
#include <string>

namespace {

// t for point i of n; a single point sits at the start rather than at 0/0.
float ParamAt(int i, int n) { return n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1); }

template <class F>
std::vector<engine::Vector3> Sample(int segmentNum, F&& point) {
    // Tested before the reserve, because a negative int cast to size_t would ask for an enormous
    // capacity.
    if (segmentNum < 0)
        throw std::invalid_argument("BezierUtils.GetBeizerList: segmentNum " + std::to_string(segmentNum) +
                                    " is negative");
    std::vector<engine::Vector3> out;
    out.reserve(static_cast<std::size_t>(segmentNum));
    // A count of 5 gives t = 0, 0.25, 0.5, 0.75 and 1. The steps are equal in t, not in distance
    // along the curve.
    for (int i = 0; i < segmentNum; ++i) out.push_back(point(ParamAt(i, segmentNum)));
    return out;
}

}  // namespace

BezierUtils::Vector3 BezierUtils::CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
    float u = 1 - t;
    // The weights sum to 1; t = 0.5 gives 0.25, 0.5 and 0.25.
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

BezierUtils::Vector3 BezierUtils::CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2,
                                                            Vector3 p3) {
    float u = 1 - t;
    // At t = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

std::vector<BezierUtils::Vector3> BezierUtils::GetBeizerList(Vector3 startPoint, Vector3 controlPoint,
                                                             Vector3 endPoint, int segmentNum) {
    return Sample(segmentNum,
                  [&](float t) { return CalculateCubicBezierPoint(t, startPoint, controlPoint, endPoint); });
}

std::vector<BezierUtils::Vector3> BezierUtils::GetBeizerList(Vector3 startPoint, Vector3 controlPoint,
                                                             Vector3 controlPoint2, Vector3 endPoint,
                                                             int segmentNum) {
    return Sample(segmentNum, [&](float t) {
        return CalculateCubicBezierPoint(t, startPoint, controlPoint, controlPoint2, endPoint);
    });
}
