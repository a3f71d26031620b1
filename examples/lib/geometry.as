class Point
{
    float x;
    float y;

    Point(float x, float y)
    {
        this.x = x;
        this.y = y;
    }

    float distanceTo(const Point &in other) const
    {
        float dx = other.x - x;
        float dy = other.y - y;
        return squareRoot(dx * dx + dy * dy);
    }
}

// Its own square root, so that it also checks on a bare engine, which has no
// math library.
float squareRoot(float value)
{
    float guess = value / 2;
    for (int i = 0; i < 20; i++)
        guess = (guess + value / guess) / 2;
    return guess;
}
