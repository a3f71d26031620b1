int report(float distance)
{
    // Truncating a float to int: the compiler warns.
    int rounded = distance;
    if (rounded > limit)
        return 1;
    return 0;
}
