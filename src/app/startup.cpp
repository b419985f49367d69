int rq417_main(int, char **)
{
    return 0;
}
