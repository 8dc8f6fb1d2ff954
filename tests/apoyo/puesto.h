#ifndef APOYO_PUESTO_H
#define APOYO_PUESTO_H

#include <sys/ipc.h>

#include <memory>
#include <string>
#include <vector>

#include "apoyo/proceso.h"

// The working directory of one test, as a user's terminal would have it, with the queue
// keys of its bus ids claimed for the test's whole life.
//
// A key keeps only 16 bits of the directory's inode (and 8 of the bus id), so two
// directories can share one. Every test that opens a queue takes a Puesto first: the
// claim is an exclusive lock on a file named after the key, shared by every test run on
// this machine, and a key whose queue already exists counts as taken. A taken key means
// another directory is tried. So any queue on a claimed key was made by this test.
class Puesto {
 public:
  explicit Puesto(std::vector<int> buses = {});
  // Removes the queues still on its keys, and fails the test for each one that the test
  // did not take back with retira_colas; then removes the directory.
  ~Puesto();
  Puesto(const Puesto&) = delete;
  Puesto& operator=(const Puesto&) = delete;

  const std::string& ruta() const { return directorio->ruta(); }
  // The queue on a claimed bus's key now, -1 when there is none.
  int cola(int bus) const;
  bool cola_existe(int bus) const { return cola(bus) != -1; }
  // Removes what the programs left on the claimed keys and says which bus ids those were.
  std::vector<int> retira_colas();

 private:
  key_t clave(int bus) const;
  bool reclama();
  void libera();

  // The keys are taken once, at the claim: they stay known even if a test removes the
  // directory.
  std::vector<int> buses;
  std::vector<key_t> claves;
  std::vector<int> cerrojos;
  std::unique_ptr<DirectorioTemporal> directorio;
};

// A recorder's data file: the header lines (those starting with '#') whole, and the
// other lines split into fields at each double tab.
struct Datos {
  std::vector<std::string> cabecera;
  std::vector<std::vector<std::string>> filas;
  // Position of a column in every row, from its heading in the second header line
  // ("#Tiempo" is 0); -1 when no column has it.
  int columna(const std::string& etiqueta) const;
};

// Reads a data file; no header and no rows when it does not exist.
Datos lee_datos(const std::string& ruta);

#endif
