// Builds the scene in a fresh process and prints its starting arrangement,
// so a test can check that every start gives the same picture. Its output,
// run once, is the committed starting-arrangement.txt.
#include <cstdio>

#include "ArrangementText.h"
#include "Scene.h"

int main()
{
    static Scene scene;
    InitScene(scene);
    std::fputs(ArrangementText(scene).c_str(), stdout);
    return 0;
}
