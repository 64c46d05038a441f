#pragma once
// Points on quadratic and cubic Bezier curves, and evenly spaced point lists.
#include <vector>

#include "engine/core/Math.h"

class BezierUtils {
public:
    BezierUtils() = delete;
    using Vector3 = engine::Vector3;

    // Quadratic (three points); the name is shared with the cubic form.
    static Vector3 CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2);
    // Cubic (four points).
    static Vector3 CalculateCubicBezierPoint(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);

    // segmentNum points at t = i / (segmentNum - 1): the first is the start,
    // the last the end. 0 gives an empty list, 1 the start point alone; a
    // negative count throws std::invalid_argument.
    static std::vector<Vector3> GetBeizerList(Vector3 startPoint, Vector3 controlPoint, Vector3 endPoint,
                                              int segmentNum);
    static std::vector<Vector3> GetBeizerList(Vector3 startPoint, Vector3 controlPoint, Vector3 controlPoint2,
                                              Vector3 endPoint, int segmentNum);
};
