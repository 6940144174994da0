#include "views/InfoDLG.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/project/MVSettings.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"
#include "win/Resources.h"

using namespace mirvane::info;

namespace {

std::string Str(unsigned Id) { return mirvane::LoadStr(Id); }

// The resource texts count with "%d"; sizes are 64-bit, so the number goes
// in as text.
std::string WithNumber(const std::string& Text, int64_t Number) {
    return StringReplace(Text, "%d", IntToStr(Number), 0);
}

std::string DateTimeText(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    return buffer;
}

// Four 16 x 16 padlocks for the lock button: up (open), disabled, pressed
// and down (closed), on olive, which the button draws transparent.
void DrawLockGlyphs(TBitmap* Bitmap) {
    Bitmap->SetSize(64, 16);
    TCanvas* c = Bitmap->Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(TRect(0, 0, 64, 16));
    for (int i = 0; i < 4; ++i) {
        const int x = i * 16;
        const bool closed = i >= 2;
        const TColor body = i == 1 ? clGray : clYellow;
        const TColor edge = i == 1 ? clSilver : clBlack;
        c->Pen()->SetColor(edge);
        c->Brush()->SetColor(body);
        c->Rectangle(x + 3, 7, x + 13, 15);
        // The shackle: down into the body when closed, lifted beside it
        // when open.
        const int right = closed ? x + 10 : x + 12;
        const int lift = closed ? 0 : 2;
        c->MoveTo(x + 5, 7 - lift);
        c->LineTo(x + 5, 3 - lift);
        c->LineTo(x + 6, 2 - lift);
        c->LineTo(right - 1, 2 - lift);
        c->LineTo(right, 3 - lift);
        c->LineTo(right, closed ? 7 : 5);
        c->SetPixels(x + 8, 10, edge);
        c->SetPixels(x + 8, 11, edge);
    }
}

// Begin-update and end-update of a list view's items, on every path.
class TListUpdateScope {
public:
    explicit TListUpdateScope(TListItems* AItems) : FItems(AItems) { FItems->BeginUpdate(); }
    ~TListUpdateScope() { FItems->EndUpdate(); }
    TListUpdateScope(const TListUpdateScope&) = delete;
    TListUpdateScope& operator=(const TListUpdateScope&) = delete;

private:
    TListItems* FItems;
};

template <typename T>
T* Make(TWinControl* Parent, TComponent* Owner, const char* Name, int Left, int Top, int Width, int Height) {
    auto* c = new T(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

// The class name a C++ type text refers to: "const TShape *" and
// "TShapeList<TShape> &" name TShape and TShapeList.
std::string CppTypeClassName(const std::string& Type) {
    std::string t = Type;
    size_t angle = t.find('<');
    if (angle != std::string::npos) t.resize(angle);
    while (!t.empty() && (t.back() == '*' || t.back() == '&' || static_cast<unsigned char>(t.back()) <= ' '))
        t.pop_back();
    for (const char* word : {"const ", "volatile ", "class ", "struct "})
        while (t.rfind(word, 0) == 0) t = Trim(t.substr(std::string(word).size()));
    return Trim(t);
}

}  // namespace

// ---------------------------------------------------------------------------

std::string mirvane::info::FileSizeText(int64_t Size) {
    if (Size < 1024) return WithNumber(Str(SBytes), Size);
    return WithNumber(Str(SKiloBytes), Size / 1024);
}

std::string mirvane::info::FileDateText(int FileDate) {
    try {
        TDateTime dt = FileDateToDateTime(FileDate);
        int y, mo, d, h, mi, s, ms;
        DecodeDate(dt, y, mo, d);
        DecodeTime(dt, h, mi, s, ms);
        return DateTimeText(y, mo, d, h, mi, s);
    } catch (const EConvertError&) {
        return std::string();
    }
}

std::string mirvane::info::FileModifiedText(const std::string& FileName, int FileDate) {
    std::string text = FileDateText(FileDate);
    if (!text.empty()) return text;
    // Outside 1980-2107 the DOS stamp is empty: the file system still knows.
    struct stat st {};
    if (::stat(mirvane::HostPath(FileName).c_str(), &st) != 0) return std::string();
    time_t mtime = st.st_mtime;
    struct tm t {};
    if (!localtime_r(&mtime, &t)) return std::string();
    return DateTimeText(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
}

mirvane::info::TModelsTryLock::TModelsTryLock(std::vector<TClasslist*> Lists) {
    for (TClasslist* list : Lists) {
        if (!list || std::find(FTaken.begin(), FTaken.end(), list) != FTaken.end()) continue;
        if (!list->TryLock()) {
            FOwns = false;
            break;
        }
        FTaken.push_back(list);
    }
}

mirvane::info::TModelsTryLock::~TModelsTryLock() {
    for (auto it = FTaken.rbegin(); it != FTaken.rend(); ++it) (*it)->Unlock();
}

// ---------------------------------------------------------------------------

TInfoDLG::TInfoDLG(TComponent* AOwner) : TCustomDisplayForm(AOwner) {
    SetName("InfoDLG");
    SetCaption("Properties");
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetFormStyle(fsStayOnTop);
    SetClientWidth(406);
    SetClientHeight(167);
    SetKeyPreview(true);

    ClassImageList = new TImageList(this);
    ClassImageList->SetName("ClassImageList");
    mirvane::LoadImageStrip(ClassImageList, "MIRVANE_RESID_CLASSVIEW");
    FilesImageList = new TImageList(this);
    FilesImageList->SetName("FilesImageList");
    mirvane::LoadImageStrip(FilesImageList, "MIRVANE_RESID_FILEVIEW");

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(41);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvNone);

    LockBTN = Make<TSpeedButton>(Panel1, this, "LockBTN", 3, 3, 22, 22);
    LockBTN->SetGroupIndex(1);
    LockBTN->SetAllowAllUp(true);
    LockBTN->SetNumGlyphs(4);
    LockBTN->SetHint("Lock");
    {
        TBitmap glyphs;
        DrawLockGlyphs(&glyphs);
        LockBTN->SetGlyph(&glyphs);
    }

    Label1 = Make<TLabel>(Panel1, this, "Label1", 32, 5, 62, 13);
    Label1->SetCaption("Name:");
    NameE = Make<TEdit>(Panel1, this, "NameE", 96, 4, 268, 16);
    tyL = Make<TLabel>(Panel1, this, "tyL", 32, 23, 62, 13);
    tyL->SetCaption("Type:");
    TypeE = Make<TEdit>(Panel1, this, "TypeE", 96, 22, 246, 16);
    for (TEdit* e : {NameE, TypeE}) {
        e->SetReadOnly(true);
        e->SetBorderStyle(bsNone);
        e->SetParentColor(false);
        e->SetColor(clBtnFace);
        e->SetTabStop(false);
    }
    GotoRefBTN = Make<TButton>(Panel1, this, "GotoRefBTN", 344, 21, 22, 17);
    GotoRefBTN->SetCaption("...");
    GotoRefBTN->SetVisible(false);
    GotoRefBTN->OnClick = [this](TObject*) { GotoRefBTNClick(); };

    GlyphPanel = Make<TPanel>(Panel1, this, "GlyphPanel", 376, 6, 26, 26);
    GlyphPanel->SetBevelOuter(bvLowered);
    GlyphPanel->SetCaption("");
    PaintBox = Make<TPaintBox>(GlyphPanel, this, "PaintBox", 5, 5, 16, 16);
    PaintBox->OnPaint = [this](TObject*) { PaintGlyph(); };

    PropListView = new TListView(this);
    PropListView->SetName("PropListView");
    PropListView->SetParent(this);
    PropListView->SetAlign(alClient);
    PropListView->SetViewStyle(vsReport);
    PropListView->SetReadOnly(true);
    PropListView->SetColumnClick(false);
    for (auto [caption, width] : {std::pair{"Property", 120}, std::pair{"Value", 225}}) {
        TListColumn* column = PropListView->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
    SetActiveControl(PropListView);
}

TInfoDLG::~TInfoDLG() = default;

void TInfoDLG::SetView(TCustomDisplayForm* AView) {
    if (AView == FView) return;
    if (FView) FView->RemoveFreeNotification(this);
    FView = AView;
    if (FView) FView->FreeNotification(this);
}

void TInfoDLG::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomDisplayForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FView) FView = nullptr;
}

void TInfoDLG::AddRow(const std::string& Property, const std::string& Value) {
    TListItem* item = PropListView->Items()->Add();
    item->SetCaption(Property);
    item->SubItems()->Add(Value);
}

void TInfoDLG::StartPage(const std::string& Caption, const std::string& Name, unsigned TypeLabel,
                         const std::string& TypeText, TImageList* Images, int Glyph) {
    PropListView->Items()->Clear();
    SetCaption(Caption);
    NameE->SetText(Name);
    tyL->SetCaption(Str(TypeLabel));
    TypeE->SetText(TypeText);
    GlyphImages = Images;
    GlyphIndex = Glyph;
}

void TInfoDLG::ShowInfo(TObject* Object, TClasslist* ClassList, TCustomDisplayForm* AView, const TPoint& ScreenPoint,
                        TFilesList* FilesList) {
    TManagerServices* services = ManagerServices();
    std::vector<TClasslist*> models{ClassList};
    if (services) {
        models.push_back(services->GetClassList(true));
        models.push_back(services->GetClassList(false));
    }
    TModelsTryLock lock(models);
    if (!lock) {
        // A parse run holds a model: an open popup keeps its rows; one that
        // was never shown has nothing to show and goes.
        if (!Visible()) Release();
        return;
    }
    if (!Object && !ClassList) return;

    SetView(AView);
    RefName.clear();
    std::string reference;
    bool cppReference = false;
    {
        TListUpdateScope rows(PropListView->Items());
        if (!Object) {
            ShowClassListPage(ClassList, FilesList);
        } else if (auto* cls = dynamic_cast<TClassDescription*>(Object)) {
            ShowClassPage(cls);
            reference = cls->GetAncestorName();
        } else if (auto* field = dynamic_cast<TFieldDescription*>(Object)) {
            ShowFieldPage(field);
            reference = field->FieldType;
            cppReference = field->Language == lgCpp;
        } else if (auto* routine = dynamic_cast<TProcDescription*>(Object)) {
            // Before methods: a global routine is a method to the type system.
            ShowRoutinePage(routine);
        } else if (auto* method = dynamic_cast<TMethodDescription*>(Object)) {
            ShowMethodPage(method);
        } else if (auto* file = dynamic_cast<TFileDescription*>(Object)) {
            ShowFilePage(file);
        } else if (auto* domain = dynamic_cast<TDomain*>(Object)) {
            ShowDomainPage(domain);
        } else if (auto* routines = dynamic_cast<TRoutineList*>(Object)) {
            ShowRoutinesPage(routines);
        } else {
            return;
        }
    }

    std::string name = Trim(reference);
    bool found = !name.empty() && FindReference(name, ClassList);
    if (!found && cppReference) {
        name = CppTypeClassName(reference);
        found = !name.empty() && FindReference(name, ClassList);
    }
    if (found) RefName = name;
    if (GotoRefBTN->Visible() != found) GotoRefBTN->SetVisible(found);
    ShowAt(ScreenPoint);
}

bool TInfoDLG::FindReference(const std::string& Name, TClasslist* ClassList) {
    TManagerServices* services = ManagerServices();
    TClasslist* project = services ? services->GetClassList(true) : nullptr;
    TClasslist* external = services ? services->GetClassList(false) : nullptr;
    // The side "..." will search: the list's own first; a view that is
    // neither model (a merged one) finds through the project, then the
    // external model.
    if (ClassList && ClassList != project && ClassList != external) {
        if (!services) {
            RefIsProject = true;
            return ClassList->FindClass(Name) != nullptr;
        }
        ClassList = project;
    }
    RefIsProject = ClassList == project;
    if (ClassList && ClassList->FindClass(Name)) return true;
    RefIsProject = !RefIsProject;
    TClasslist* other = RefIsProject ? project : external;
    return other && other->FindClass(Name);
}

void TInfoDLG::ShowClassListPage(TClasslist* ClassList, TFilesList* FilesList) {
    TManagerServices* services = ManagerServices();
    bool isProject = services && services->GetClassList(true) == ClassList;
    std::string name = Str(SExternalFiles);
    if (isProject) name = Settings && Settings->ProjectSettings ? Settings->ProjectSettings->ProjectName() : "";
    StartPage(Str(SProjectProperties), name, SClasses, IntToStr(ClassList->Count()), ClassImageList, 0);
    AddRow(Str(SFiles), IntToStr(FilesList ? FilesList->Count() : 0));
    AddRow(Str(SMethodsAndFields), IntToStr(ClassList->TotalCount()));
}

void TInfoDLG::AddFileRows(const std::string& FileName) {
    AddRow(Str(SDeclaredIn), ExtractFileName(FileName));
    AddRow(Str(SPath), ExtractFilePath(FileName));
}

void TInfoDLG::ShowClassPage(TClassDescription* Class) {
    std::string kind;
    ClassKindToStr(Class->Kind, kind);
    std::string ancestors = Class->Ancestors->GetText();
    if (ancestors.empty()) ancestors = Class->DefaultAncestor;
    StartPage(Format(Str(SClassProperties).c_str(), kind), Class->Name, SAncestors, ancestors, ClassImageList,
              GetClassImageIndex(Class));
    AddFileRows(Class->FileName());
    if (Class->Language == lgCpp && Class->HasNestedClasses()) {
        TCommonClassList* nested = Class->NestedClasses.get();
        for (int i = 0; i < nested->Count(); ++i)
            AddRow(i == 0 ? Str(SNestedClasses) : std::string(), nested->Items(i)->Name);
    }
    AddRow(Str(SFields), IntToStr(Class->Fields->Count()));
    AddRow(Str(SMethods), IntToStr(Class->Methods->Count()));
    if (Class->Kind == ckInterface || Class->Kind == ckDispInterface) AddRow(Str(SGuid), Class->Guid);
}

void TInfoDLG::ShowFieldPage(TFieldDescription* Field) {
    TPropertyDescription* info = Field->IsPropertyDeclared() ? Field->PropertyInfo.get() : nullptr;
    StartPage(Str(info ? SPropertyProperties : SFieldProperties), Field->Name, SType, Field->FieldType,
              ClassImageList, GetFieldImageIndex(Field));
    if (!info) return;
    const std::pair<unsigned, const std::string*> details[] = {
        {SArray, &info->Params}, {SIndex, &info->Index},     {SReads, &info->Read},
        {SWrites, &info->Write}, {SStored, &info->Stored},   {SDefault, &info->Default},
    };
    for (const auto& [caption, value] : details)
        if (!value->empty()) AddRow(Str(caption), *value);
}

void TInfoDLG::ShowMethodPage(TMethodDescription* Method) {
    std::string kind;
    MethodKindToStr(Method->Kind, kind);
    StartPage(Str(SMethodProperties), Method->Name, SType, kind, ClassImageList, GetMethodImageIndex(Method));
    if (Method->Kind == mkFunction) AddRow(Str(SReturns), Method->ResultType);
    if (Method->Parameters) {
        for (int i = 0; i < Method->Parameters->Count(); ++i)
            AddRow(i == 0 ? Str(SArguments) : std::string(), Trim(Method->Parameters->Items(i)->GetText(0)));
    }
    bool first = true;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(Method->Directives & (1u << bit))) continue;
        std::string text;
        DirectiveToStr(bit, Method->Language, text);
        AddRow(first ? Str(SMethodDirectives) : std::string(), text);
        first = false;
        if (bit == 4) AddRow(std::string(), "ID: " + Method->MessageName);
    }
}

void TInfoDLG::ShowRoutinePage(TProcDescription* Routine) {
    ShowMethodPage(Routine);
    SetCaption(Str(SRoutineProperties));
    AddFileRows(Routine->FileName());
}

void TInfoDLG::ShowFilePage(TFileDescription* File) {
    StartPage(Str(SFileProperties), File->Name, SPath, File->Path, FilesImageList, GetFileImageIndex(File));
    const std::string full = File->GetFullName();
    TSearchRec rec;
    if (mirvane::ReadFileEntry(full, rec) && !(rec.Attr & faDirectory)) {
        AddRow(Str(SModified), FileModifiedText(full, rec.Time));
        AddRow(Str(SSize), FileSizeText(rec.Size));
    } else {
        AddRow(Str(SModified), Str(SInaccessible));
        AddRow(Str(SSize), Str(SInaccessible));
    }
}

void TInfoDLG::ShowDomainPage(TDomain* Domain) {
    StartPage(Str(SDomainProperties), Domain->Name, SClasses, IntToStr(Domain->Count()), ClassImageList,
              GetDomainImageIndex());
    for (int i = 0; i < Domain->Count(); ++i)
        AddRow(i == 0 ? Str(SDomainClasses) : std::string(), Domain->Items(i)->Name);
}

void TInfoDLG::ShowRoutinesPage(TRoutineList* Routines) {
    StartPage(Str(SRoutinesProperties), Str(SRoutines), SCount, IntToStr(Routines->Count()), ClassImageList,
              GetRoutinesImageIndex());
}

void TInfoDLG::ShowAt(const TPoint& ScreenPoint) {
    if (Visible()) {
        PaintBox->Invalidate();
        return;
    }
    // At the point, moved left and up as far as it takes to stay on the
    // screen, never past its left or top edge.
    int left = ScreenPoint.x;
    int top = ScreenPoint.y;
    if (left + Width() > Screen->Width()) left = Screen->Width() - Width();
    if (left < 0) left = 0;
    if (top + Height() > Screen->Height()) top = Screen->Height() - Height();
    if (top < 0) top = 0;
    SetBounds(left, top, Width(), Height());
    Show();
}

void TInfoDLG::PaintGlyph() {
    if (GlyphImages && GlyphIndex >= 0 && GlyphIndex < GlyphImages->Count())
        GlyphImages->Draw(PaintBox->Canvas(), 0, 0, GlyphIndex);
}

void TInfoDLG::GotoRefBTNClick() {
    if (FJumping || RefName.empty()) return;
    TManagerServices* services = ManagerServices();
    auto* view = dynamic_cast<TCustomRepresentationDisplayForm*>(FView);
    if (!services || !view) return;
    TClasslist* list = services->GetClassList(RefIsProject);
    if (!list) return;
    TClassDescription* cls = nullptr;
    {
        TModelsTryLock lock({list});
        if (!lock) return;
        cls = list->FindClass(RefName);
    }
    if (!cls) return;
    // The window's selection change refreshes this popup (its rows and
    // reference): nothing read before is used after the call.
    std::weak_ptr<bool> alive = AliveToken();
    FJumping = true;
    view->SelectObject(cls);
    if (!alive.expired()) FJumping = false;
}

void TInfoDLG::KeyDown(WORD& Key, TShiftState Shift) {
    const bool plain = !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    if (Key == VK_F1) {
        Key = 0;
        ShowHelpContext(kHelpContext);
        return;
    }
    if (Key == VK_ESCAPE) {
        Key = 0;
        LockBTN->SetDown(false);
        Close();
        return;
    }
    if (plain && (Key == VK_RETURN || Key == 'P')) {
        Key = 0;
        LockBTN->SetDown(!LockBTN->Down());
        return;
    }
    TCustomDisplayForm::KeyDown(Key, Shift);
}

void TInfoDLG::WndProc(TMessage& Message) {
    if (Message.Msg == WM_ACTIVATE && LOWORD(Message.WParam) == WA_INACTIVE && Active() && !LockBTN->Down()) {
        // Close releases through the queue, so the popup outlives this
        // message.
        Close();
    }
    TCustomDisplayForm::WndProc(Message);
}

void TInfoDLG::DoClose(TCloseAction& Action) {
    Action = caFree;
    TCustomDisplayForm::DoClose(Action);
}
