#pragma once

#include <QList>
#include <QString>

// Numbers of the program's texts. 1002-1016 are message texts; 2001 onwards are the
// texts of the main window's form. The built-in (Japanese) texts live in StringTable.cpp;
// a language module (MRGT.ENU) replaces them by the same numbers.
enum StringId : int {
    sConfirmCaption = 1002,
    sConfirmQuestion = 1003,
    sDoneCaption = 1004,
    sDoneText = 1005,
    sBusyCaption = 1006,
    sBusyText = 1007,
    sCompanionCaption = 1008,
    sCompanionText = 1009,
    sSponsorListUrl = 1010,
    sSponsorDefaultText = 1011,
    sSponsorDefaultUrl = 1012,
    sKeepListLabel = 1013,
    sSmallImageNotice = 1014,
    sCannotWrite = 1015,
    sLogWriteFailed = 1016,

    sFormCaption = 2001,
    sGroupBox1 = 2002,
    sLabel1 = 2003,
    sEditExtensions = 2004,
    sEditExtensionsHint = 2005,
    sCheckBoxDeleteSmallImage = 2006,
    sLabel2 = 2007,
    sLabel3 = 2008,
    sLabel4 = 2009,
    sEditWidth = 2010,
    sLabel5 = 2011,
    sLabel6 = 2012,
    sEditHeight = 2013,
    sLabel7 = 2014,
    sCheckBoxUseRecycleBin = 2015,
    sCheckBoxEnableLog = 2016,
    sGroupBox2 = 2017,
    sLabel10 = 2018,
    sLabel11 = 2019,
    sGroupBox3 = 2020,
    sRichEdit1 = 2021,
};

// The built-in text of an id; the empty text for an unknown id.
QString BuiltInString(int id);

// Every id that has a built-in text, in ascending order.
QList<int> BuiltInStringIds();
