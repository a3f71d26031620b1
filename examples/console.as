// A second entry script. It uses what the host registers: string, array
// and print, from the standard interface that tolvi.json names.
#include "lib/report.as"

void main()
{
    array<string> names = {"origin", "corner"};
    for (uint i = 0; i < names.length(); i++)
        print(names[i] + "\n");
    report(names.length());
}
