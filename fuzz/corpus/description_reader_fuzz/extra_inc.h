//MV_Desc_Begin(TDup)
/*Included file's text with <%INCLUDE inner.txt%>.*/
//MV_Desc_End
//MV_Desc_Include(never_followed.h)
//MV_Desc_Begin(TExtra)
//Extra.
//MV_Desc_End
