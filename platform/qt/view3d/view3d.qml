import QtQuick
import QtQuick3D

// The 3D view's fixed frame: the C++ mirror fills sceneRoot and poses the camera.
Item {
    id: top
    property alias sceneRoot: sceneRoot
    property alias camera: camera
    property alias environment: environment
    property alias view: view

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        environment: SceneEnvironment {
            id: environment
            backgroundMode: SceneEnvironment.Color
            clearColor: "#121212"
        }
        PerspectiveCamera {
            id: camera
            clipNear: 0.01
            clipFar: 100
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(-50, -35, 0)
            brightness: 1.0
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(-25, 145, 0)
            brightness: 0.45
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(60, 0, 0)
            brightness: 0.2
        }
        Node {
            id: sceneRoot
        }
    }
}
