on mouseUp
  go to movie "start"
end
