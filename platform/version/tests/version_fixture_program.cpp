// An executable whose only purpose is to carry a version record (or, built without one, to carry
// none).
int main()
{
    return 0;
}
