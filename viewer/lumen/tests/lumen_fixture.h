// A Lumen control hosted in-process in a 400 x 300 window, on a screen of 320 x 240 mm at
// 1024 x 768 pixels (31.25 hundredths of a millimetre per pixel), with the message boxes recorded,
// and the picture files the tests load.
#pragma once

#include "viewer/lumen/lumen_ctrl.h"

#include "messages/testing/fake_message_service.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vantor::viewer::testing {

class LumenTest : public ::testing::Test {
protected:
    // The build whose control the test makes.
    virtual const ViewerProfile& profile() const { return lumenProfile(); }
    void SetUp() override;
    void TearDown() override;

    // A file of the prefix with these bytes; returns its path.
    std::string file(const std::string& name, const std::string& bytes);
    // Picture files: a 30 x 20 red BMP; a 20 x 10 TIFF; an EMF whose frame is 3125 x 1250
    // hundredths of a millimetre (100 x 40 screen pixels), red; a plain WMF; a module with an
    // embedded metafile at (0, 0) sized 3125 x 1250 tenths of a millimetre (1000 x 400 pixels).
    std::string bmpFile(const std::string& name = "red.BMP");
    std::string tiffFile(const std::string& name = "two.TIF");
    std::string emfFile(const std::string& name = "red.EMF");
    std::string wmfFile(const std::string& name = "box.WMF");
    std::string moduleFile(const std::string& name = "pic.QZM");

    // Scripts OK for the next `count` message boxes (an unscripted box fails the test).
    void expectBoxes(int count)
    {
        for (int i = 0; i < count; ++i)
            m_boxes->answer(messages::Answer::Ok);
    }
    // The host window rendered.
    QImage grab();

    std::shared_ptr<messages::FakeMessageService> m_boxes;
    std::unique_ptr<messages::ScopedMessageService> m_scope;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<CLumenCtrl> m_control;
};

} // namespace vantor::viewer::testing
