// The camera-facing mode of a mesh object, a property value type of the mesh
// render object; its meaning belongs to the render object.
#pragma once

class MetaClassDescription;

class CameraFacingTypes {
public:
    int mCameraFacingType = 0;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
