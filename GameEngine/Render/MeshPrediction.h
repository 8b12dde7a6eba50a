// The normal and tangent predictions packed mesh streams are decoded against:
// per vertex, the (theta, phi) of the mean of the vectors of the faces it
// belongs to. With job shares the work is cut among the caller and idle job
// workers; the results are the same bits as on one thread, since every vertex
// still adds its faces in the order of the triangle sets, of the triangles in
// each set and of their corners.
//
// Every triangle set's range and every index must have been checked against
// the index buffer and the vertex count. shares may be null (one thread); the
// caller takes shares itself, so a call never waits for a busy worker. The
// normal and the tangent predictions may run at the same time on different
// threads, each with its own scratch.
#pragma once

#include <cstddef>
#include <cstdint>

class D3DMesh;
class JobShares;

namespace MeshPrediction {

// Triangles the predictions walk: those of all the mesh's triangle sets.
int64_t Triangles(const D3DMesh& m);

// Floats of scratch one prediction takes for `vertices` vertices and
// `triangles` triangles (Triangles()) with these shares: 4 a vertex, and where
// the mesh is large enough to be shared, 4 a triangle and 2 every 64
// triangles more. A call must be given the same shares its scratch was sized
// for (or null, which needs 4 a vertex).
size_t ScratchFloats(int vertices, int64_t triangles, const JobShares* shares);

// out: 2 floats a vertex, the (theta, phi) of the mean face normal; a vertex
// without a face takes the previous vertex's prediction (vertex 0: (0, 0)).
// positions: 3 floats a vertex.
void PredictNormals(const D3DMesh& m, const float* positions, int count, float* out, float* scratch,
                    JobShares* shares);

// The tangent prediction in two steps, so that the first can run before the
// normals are decoded. First the face sums of the positions (3 floats a
// vertex) and UV0 (2 floats a vertex): the first 4 floats a vertex of scratch
// are left holding them for the second step.
void TangentFaceSums(const D3DMesh& m, const float* positions, const float* uv, int count, float* scratch,
                     JobShares* shares);
// Then out: 2 floats a vertex, the (theta, phi) of each sum less its part
// along the vertex's decoded normal (3 floats a vertex); (0, 0) where no
// vertex of a 64-vertex block has a face. sums: the scratch TangentFaceSums
// filled.
void PredictTangents(const float* normals, int count, const float* sums, float* out, JobShares* shares);
// Both steps in one, once the normals are decoded: the same out, with one
// hand-over to the shares instead of two, each owner projecting the sums it
// has just made. scratch: as for TangentFaceSums.
void PredictTangents(const D3DMesh& m, const float* positions, const float* uv, const float* normals, int count,
                     float* out, float* scratch, JobShares* shares);

}  // namespace MeshPrediction
