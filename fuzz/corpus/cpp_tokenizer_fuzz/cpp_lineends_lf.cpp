// Line ends fixture: one text, three line-end conventions.
#include <vector> // a comment after a directive
int at_3;
#define TWICE(x) \
    ((x) + \
     (x))
int at_7 = TWICE(1); /* a block
   comment over
   three lines */ int at_9;
const char* s = "a string
over two lines"; int at_11;
char c = 'a
'; int at_13;
class at_14 : public TObject {
__published:
    __property int Value = {read=FValue}; // at_16 is not a marker here
    void __fastcall at_17(); /**/ int at_17b; //
};


/* two empty lines above */
int at_22; // the last line ends without a line break