// A small project: two libraries pulled in with #include.
#include "lib/geometry.as"
#include "lib/report.as"

int main()
{
    Point origin(0, 0);
    Point corner(3, 4);
    float distance = origin.distanceTo(corner);
    return report(distance);
}
