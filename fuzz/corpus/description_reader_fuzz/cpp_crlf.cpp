// Description comments of a C++ source.
//MV_Desc_Include(sub\extra_inc.h)
/*MV_Desc_Include(sub)*/
//MV_Desc_Include(/dev/zero)
//MV_Desc_Include
//MV_Desc_End
#include "described.h"

//MV_Desc_Begin(TList.Count)
/*The number of entries.*/
//MV_Desc_End
int TList::Count() const { return FCount; }

//MV_Desc_Begin(TList)
//First line.
//Second line.
//Third line.
//MV_Desc_End

/* MV_Desc_Begin( TSeeAlso ) */
/*Items <%SEEALSO A, , B%> and <%seealso TList, TStringList ,, %> vanish;
<%SEEALSO%> and <%SEEALSO , %> stay, so do <%LINK TList%> and <%BOLD%>.*/
int notText = 0;
/* Block text; a begin marker inside: */
//MV_Desc_Begin(Ignored)
/*MV_Desc_End*/

//MV_Desc_Begin(TExample)
/*Intro <%EXAMPLE%>  code
 more code  */
// MV_Desc_End 

//MV_Desc_Begin(TIncludes)
/*Present: <%include HEADER.TXT%>; beside: <%INCLUDE sub\inner.txt%>;
missing: <%INCLUDE missing.txt%>; folder: <%INCLUDE sub%>;
device: <%INCLUDE /dev/zero%>; empty: <%INCLUDE%> <%INCLUDE  %>.*/
//MV_Desc_End

//MV_Desc_Begin(TSplit)
/*Ends with **//*/ here, and a <%> b %> c.*/
//MV_Desc_End

//MV_Desc_Begin(TTwice)
/*First text <%SEEALSO Gone%><%EXAMPLE%>first example*/
//MV_Desc_End

//MV_Desc_Begin(TDup)
/*Main file's text.*/
//MV_Desc_End

//MV_Desc_Begin(ttwice)
/*Second text.*/
//MV_Desc_End

//MV_Desc_Begin(TOpen)
/*Open to the
end